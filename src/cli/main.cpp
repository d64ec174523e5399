// tablemill-cli: the composition root of the command-line program.
#include <unistd.h>

#include <QCoreApplication>
#include <QTextStream>

#include "CommandLine.h"
#include "Commands.h"
#include "Console.h"
#include "TablemillVersion.h"
#include "connection/ProfileSettings.h"
#include "connection/SettingsStore.h"

using namespace tablemill;
using namespace tablemill::cli;

namespace {

int Run(const Invocation& run, Console& console) {
    QTextStream out(stdout);
    if (run.command == Command::Help) {
        out << HelpText();
        return 0;
    }
    if (run.command == Command::Version) {
        out << "tablemill-cli " << kVersion << '\n';
        return 0;
    }
    SettingsStore store;
    const QString problem = store.readProblem(kSettingsApplication);
    if (!problem.isEmpty()) {
        console.line(problem);
        return 1;
    }
    const StoredProfiles profiles(store);
    console.setSecrets(
        {profiles.profile(Side::One).password, profiles.profile(Side::Two).password});
    if (run.command == Command::Profile) return RunProfile(run, store, console);
    return RunOperation(run, profiles, console);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Console console;
    try {
        return Run(ParseCommandLine(app.arguments().mid(1), isatty(STDIN_FILENO) != 0), console);
    } catch (const UsageError& e) {
        console.line(QStringLiteral("tablemill-cli: ") + e.message());
        console.line(QStringLiteral("Try 'tablemill-cli --help'."));
        return 2;
    }
}
