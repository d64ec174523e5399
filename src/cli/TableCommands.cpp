/*
 * Carries out the command line's test, list, delete and rename commands and hands send to RunSend.
 * Each returns the process exit status, 0 or 1. RunOperation first sets up the console UI and the
 * SSH tunnel scope for the whole run, then dispatches. Delete and rename first need the reachable
 * side's table list, then select by name and act through the UI.
 */
#include <QJsonArray>
#include <QTextStream>

#include "Commands.h"
#include "Console.h"
#include "ConsoleUserInterface.h"
#include "JsonOutput.h"
#include "Listing.h"
#include "RunProfiles.h"
#include "connection/SshTunnels.h"
#include "tables/TableList.h"
#include "tables/TableOperations.h"

namespace tablemill::cli {

namespace {

// The plain line (unless quiet) and the JSON (with --json) are separate, so both can print. An
// unreachable database gives 1.
int Test(const Invocation& run, const ProfileSource& profiles, Console& console) {
    ConnectionProbe probe;
    const ConnectionProfile profile = profiles.profile(run.side);
    const bool reached = CheckReachable(console, profiles, run.side, probe);
    if (reached && !run.quiet) {
        console.line(
            QStringLiteral("%1: %2 Server %3, %4.")
                .arg(SideLabel(run.side, profile), kConnectionSuccessful, probe.serverVersion,
                     probe.tlsCipher.isEmpty() ? QStringLiteral("not encrypted")
                                               : QStringLiteral("TLS ") + probe.tlsCipher));
    }
    if (run.json) {
        QJsonObject document = DatabaseJson(run.side, profile);
        document.insert(QStringLiteral("connected"), reached);
        if (reached) {
            document.insert(QStringLiteral("server_version"), probe.serverVersion);
            document.insert(QStringLiteral("tls_cipher"), probe.tlsCipher);
        } else {
            document.insert(QStringLiteral("error"), ErrorJson(probe.errorNumber, probe.errorText));
        }
        PrintJson(document);
    }
    return reached ? 0 : 1;
}

// In the JSON, a failed connection gives the server's error, while a connection that could not
// list gives number 0 and fixed text. Names are printed one per line only on success.
int List(const Invocation& run, const ProfileSource& profiles, Console& console,
         ConsoleUserInterface& ui) {
    ConnectionProbe probe;
    TableList list;
    const bool listed = CheckReachable(console, profiles, run.side, probe) &&
                        FillList(ui, profiles, list, run.side);
    if (run.json) {
        QJsonObject document = DatabaseJson(run.side, profiles.profile(run.side));
        if (listed)
            document.insert(QStringLiteral("tables"), QJsonArray::fromStringList(list.entries()));
        else if (!probe.connected)
            document.insert(QStringLiteral("error"), ErrorJson(probe.errorNumber, probe.errorText));
        else
            document.insert(QStringLiteral("error"),
                            ErrorJson(0, QStringLiteral("The tables could not be listed.")));
        PrintJson(document);
    } else if (listed) {
        QTextStream out(stdout);
        for (const QString& name : list.entries()) out << name << '\n';
    }
    return listed ? 0 : 1;
}

}  // namespace

int RunOperation(const Invocation& run, const ProfileSource& profiles, Console& console,
                 Terminal& terminal) {
    ConsoleUserInterface ui(console, terminal, run.verbose);
    // The label lambda holds `profiles` by reference, which outlives ui inside this function.
    ui.setSideLabel([&profiles](Side side) { return SideLabel(side, profiles.profile(side)); });
    // One SSH connection per profile for the whole run; a new host key is asked about on the
    // terminal (never answered by an option).
    const SshTunnelScope tunnels(&ui);
    if (run.command == Command::Test) return Test(run, profiles, console);
    if (run.command == Command::List) return List(run, profiles, console, ui);
    // Only delete and rename reach the code below, and both need the list first.
    if (run.command == Command::Send) return RunSend(run, profiles, console, ui);
    ConnectionProbe probe;
    TableList list;
    if (!CheckReachable(console, profiles, run.side, probe) ||
        !FillList(ui, profiles, list, run.side))
        return 1;
    if (run.command == Command::Delete) {
        SelectNamed(list, run.tables, run.side, run.command);
        DeleteTables(ui, profiles, list, run.side);
    } else {
        // Any command other than delete renames. run.tables must then hold the table and its new
        // name; the new name is given to ui as its input answer before RenameTable runs.
        SelectNamed(list, {run.tables[0]}, run.side, run.command);
        ui.setInputAnswer(run.tables[1]);
        RenameTable(ui, profiles, list, run.side);
    }
    // Success is judged by the error lines the UI printed.
    return ui.errorLines() > 0 ? 1 : 0;
}

}  // namespace tablemill::cli
