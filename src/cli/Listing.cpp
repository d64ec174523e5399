/*
 * Connects to each database, fills a TableList from it, and turns the table names a command gives
 * into selections or into a send's copy order. Callers run CheckReachable before FillList for each
 * side. SelectNamed and NamedInSendOrder both check the names first, so an unknown name throws
 * UsageError before the list is touched.
 */
#include "Listing.h"

#include "Console.h"
#include "ConsoleUserInterface.h"
#include "RunProfiles.h"
#include "tables/MySQLTables.h"
#include "tables/TableList.h"

namespace tablemill::cli {

bool CheckReachable(Console& console, const ProfileSource& profiles, Side side,
                    ConnectionProbe& probe) {
    // The probe is written back to the caller even on success, so the caller can later tell a
    // failed connection from a failed listing.
    probe = ProbeConnection(profiles, side);
    if (probe.connected) return true;
    console.line(
        FailureLine(SideLabel(side, profiles.profile(side)), probe.errorNumber, probe.errorText));
    return false;
}

bool FillList(ConsoleUserInterface& ui, const ProfileSource& profiles, TableList& list, Side side) {
    // Success is judged by counting error lines: AddTablesToMySQLList reports through the UI, not
    // a return value, so any new error line means a failure was told.
    const int before = ui.errorLines();
    AddTablesToMySQLList(ui, list, profiles.connectionString(side, ConnectionStringStyle::Standard),
                         side);
    return ui.errorLines() == before;
}

namespace {

// A usage error naming the tables `entries` lacks, if any.
void RequireNamed(const QStringList& entries, const QStringList& names, Side side,
                  Command command) {
    QStringList missing;
    for (const QString& name : names) {
        // Each missing name is quoted, so two unknown tables read: has no table named "a", "b".
        if (!entries.contains(name)) missing.append(QLatin1Char('"') + name + QLatin1Char('"'));
    }
    if (!missing.isEmpty()) {
        throw UsageError(QStringLiteral("%1 has no table named %2")
                             .arg(SideName(side), missing.join(QStringLiteral(", "))),
                         command);
    }
}

}  // namespace

void SelectNamed(TableList& list, const QStringList& names, Side side, Command command) {
    const QStringList entries = list.entries();
    RequireNamed(entries, names, side, command);
    for (const QString& name : names)
        list.setSelected(static_cast<int>(entries.indexOf(name)), true);
}

QStringList SendOrder(const QStringList& entries) {
    QStringList order;
    // Reverses the listing: entries a, b, c give c, b, a.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) order.append(entries[i]);
    return order;
}

QStringList NamedInSendOrder(const TableList& list, const QStringList& names, Side side) {
    RequireNamed(list.entries(), names, side, Command::Send);
    QStringList order;
    // The loop walks the listing, not `names`, so the order the user typed the names in gives way
    // to send order.
    for (const QString& entry : SendOrder(list.entries())) {
        if (names.contains(entry)) order.append(entry);
    }
    return order;
}

}  // namespace tablemill::cli
