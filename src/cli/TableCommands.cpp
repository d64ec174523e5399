#include <QHash>
#include <QTextStream>

#include "Commands.h"
#include "Console.h"
#include "ConsoleUserInterface.h"
#include "SendProgress.h"
#include "connection/ConnectionTest.h"
#include "connection/DatabaseError.h"
#include "connection/DatabaseSession.h"
#include "tables/MySQLTables.h"
#include "tables/TableList.h"
#include "tables/TableOperations.h"
#include "transfer/SendTables.h"
#include "transfer/SqlText.h"

namespace tablemill::cli {

namespace {

QString SideName(Side side) {
    return QStringLiteral("MySQL #%1").arg(static_cast<int>(side));
}

// Fills the list as "Next >" does; false when the listing reported a failure.
bool FillList(ConsoleUserInterface& ui, const ProfileSource& profiles, TableList& list, Side side) {
    const int before = ui.errorLines();
    AddTablesToMySQLList(ui, list,
                         profiles.connectionString(side, ConnectionStringStyle::Standard));
    return ui.errorLines() == before;
}

// Selects the named entries. A name the list lacks is a usage error: the command stops before
// it changes anything.
void SelectNamed(TableList& list, const QStringList& names, Side side) {
    const QStringList entries = list.entries();
    QStringList missing;
    for (const QString& name : names) {
        const qsizetype index = entries.indexOf(name);
        if (index < 0)
            missing.append(QLatin1Char('"') + name + QLatin1Char('"'));
        else
            list.setSelected(static_cast<int>(index), true);
    }
    if (!missing.isEmpty()) {
        throw UsageError(QStringLiteral("%1 has no table named %2")
                             .arg(SideName(side), missing.join(QStringLiteral(", "))));
    }
}

// The selected entries in the order a send copies them: from the last entry to the first.
QStringList SendOrder(const TableList& list) {
    QStringList order;
    for (int i = list.count() - 1; i >= 0; --i) {
        if (list.isSelected(i)) order.append(list.text(i));
    }
    return order;
}

// Row counts for the progress display only; a table that cannot be counted shows no count,
// and the send itself reports any real problem.
QHash<QString, qint64> RowCounts(const ProfileSource& profiles, Side side,
                                 const QStringList& tables) {
    QHash<QString, qint64> counts;
    try {
        DatabaseSession session;
        session.open(profiles.connectionString(side, ConnectionStringStyle::Standard));
        for (const QString& table : tables) {
            RowSet rows =
                session.query(QStringLiteral("SELECT COUNT(*) FROM ") + QuoteIdentifier(table),
                              ResultMode::Buffered);
            counts.insert(table, rows.field(0).text().toLongLong());
        }
    } catch (const DatabaseError&) {
    }
    return counts;
}

int Send(const Invocation& run, const ProfileSource& profiles, Console& console,
         ConsoleUserInterface& ui) {
    TableList list1;
    TableList list2;
    TableList& source = run.side == Side::One ? list1 : list2;
    TableList& destination = run.side == Side::One ? list2 : list1;
    const Side other = OtherSide(run.side);
    if (!FillList(ui, profiles, source, run.side) || !FillList(ui, profiles, destination, other))
        return 1;
    if (run.allTables)
        SetAllSelected(ui, source, run.side, true);
    else
        SelectNamed(source, run.tables, run.side);
    const QStringList order = SendOrder(source);
    SendProgress progress(console, ui, destination, SideName(other), order,
                          RowCounts(profiles, run.side, order));
    SendTables(ui, profiles, list1, list2, run.side);
    return ui.errorLines() > 0 ? 1 : 0;
}

}  // namespace

int RunOperation(const Invocation& run, const ProfileSource& profiles, Console& console) {
    ConsoleUserInterface ui(console, run.overwrite);
    TableList list;
    switch (run.command) {
        case Command::Test:
            TestConnection(ui, profiles, run.side);
            break;
        case Command::List:
            if (FillList(ui, profiles, list, run.side)) {
                QTextStream out(stdout);
                for (const QString& name : list.entries()) out << name << '\n';
            }
            break;
        case Command::Send:
            return Send(run, profiles, console, ui);
        case Command::Delete:
            if (!FillList(ui, profiles, list, run.side)) break;
            SelectNamed(list, run.tables, run.side);
            DeleteTables(ui, profiles, list, run.side);
            break;
        case Command::Rename:
            if (!FillList(ui, profiles, list, run.side)) break;
            SelectNamed(list, {run.tables[0]}, run.side);
            ui.setInputAnswer(run.tables[1]);
            RenameTable(ui, profiles, list, run.side);
            break;
        default:
            break;
    }
    return ui.errorLines() > 0 ? 1 : 0;
}

}  // namespace tablemill::cli
