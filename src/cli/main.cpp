// tablemill-cli: the composition root of the command-line program.
#include <QCoreApplication>
#include <QTextStream>
#include <optional>

#include "CommandLine.h"
#include "Commands.h"
#include "Console.h"
#include "Interrupt.h"
#include "RunProfiles.h"
#include "TablemillVersion.h"
#include "Terminal.h"
#include "connection/ProfileSettings.h"
#include "connection/SettingsStore.h"

using namespace tablemill;
using namespace tablemill::cli;

namespace {

// Whether the run reads a saved profile: profile does, and so does every side that --one or
// --two does not name.
bool UsesSavedProfiles(const Invocation& run) {
    if (run.command == Command::Profile || run.uriOf(run.side).isEmpty()) return true;
    return run.command == Command::Send && run.uriOf(OtherSide(run.side)).isEmpty();
}

int Run(const Invocation& run, Console& console, Terminal& terminal) {
    QTextStream out(stdout);
    if (run.command == Command::Help) {
        out << HelpText(run.helpFor);
        return 0;
    }
    if (run.command == Command::Version) {
        out << "tablemill-cli " << kVersion << '\n';
        return 0;
    }
    std::optional<SettingsStore> store;
    std::optional<StoredProfiles> saved;
    if (UsesSavedProfiles(run)) {
        store.emplace();
        const QString problem = store->readProblem(kSettingsApplication);
        if (!problem.isEmpty()) {
            console.line(problem);
            // A damaged file is read as far as it can be (and mended by the next save); one that
            // cannot be read at all would leave every profile at its defaults.
            if (!store->damaged(kSettingsApplication)) return 1;
        }
        saved.emplace(*store);
        console.addSecrets(
            {saved->profile(Side::One).password, saved->profile(Side::Two).password});
    }
    if (run.command == Command::Profile) return RunProfile(run, *store, console, terminal);
    const RunProfiles profiles(saved ? &*saved : nullptr, ReadOneOffConnections(run, terminal),
                               run.compress);
    const ConnectionProfile one = profiles.profile(Side::One);
    const ConnectionProfile two = profiles.profile(Side::Two);
    console.addSecrets({one.password, two.password, one.sshPassword, two.sshPassword,
                        one.sshPassphrase, two.sshPassphrase});
    return RunOperation(run, profiles, console, terminal);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    interrupt::Install();
    Console console;
    Terminal terminal;
    std::optional<Command> command;
    try {
        const Invocation run = ParseCommandLine(app.arguments().mid(1));
        command = run.command;
        return Run(run, console, terminal);
    } catch (const UsageError& e) {
        console.line(QStringLiteral("tablemill-cli: ") + e.message());
        console.line(UsageLine(e.command() ? e.command() : command));
        return 2;
    }
}
