#include "SendTables.h"

#include "ExecuteSQL.h"
#include "RowCopy.h"
#include "SchemaCopy.h"
#include "SqlText.h"
#include "TransferLists.h"
#include "TransferSetup.h"
#include "app/ErrorTrap.h"
#include "app/LocationTexts.h"
#include "app/UserInterface.h"
#include "connection/DatabaseSession.h"
#include "tables/MySQLTables.h"
#include "tables/TableList.h"

namespace tablemill {

namespace {

constexpr int kTimeout = 5000;  // seconds, for the connect and for every statement

QString SameDatabaseText(const QString& table) {
    return table + QStringLiteral(
                       " was not sent: MySQL #1 and MySQL #2 are the same database, so the "
                       "table would replace itself. Nothing was changed.");
}

}  // namespace

void SendTables(UserInterface& ui, const ProfileSource& profiles, TableList& list1,
                TableList& list2, Side source) {
    const bool toTwo = source == Side::One;
    TableList& from = toTwo ? list1 : list2;
    TableList& to = toTwo ? list2 : list1;
    ErrorTrap trap(ui, toTwo ? location::kForm2SendTo2 : location::kForm2SendTo1);
    // "Send Table(s) to MySQL #2" numbers its steps two higher from 250 on.
    const auto late = [toTwo](int step) { return toTwo ? step + 2 : step; };
    const QString sourceString = profiles.connectionString(source, ConnectionStringStyle::Standard);

    DatabaseSession sourceSession;
    DatabaseSession destinationSession;
    bool carryOn = true;
    ColumnDescription description;

    if (from.currentIndex() == -1) {
        ui.messageBox(QStringLiteral("Please select a table."), kAppTitle, Buttons::Ok, Icon::None);
        return;
    }
    trap.step(116, [&] { ui.setPointer(Pointer::Busy); });
    trap.step(120, [&] { sourceSession.setCommandTimeout(kTimeout); });
    trap.step(122, [&] { sourceSession.setConnectionTimeout(kTimeout); });
    trap.step(124, [&] { destinationSession.setCommandTimeout(kTimeout); });
    trap.step(126, [&] { destinationSession.setConnectionTimeout(kTimeout); });
    trap.step(128, [&] { sourceSession.open(sourceString); });
    trap.step(130, [&] {
        destinationSession.open(
            profiles.connectionString(OtherSide(source), ConnectionStringStyle::Standard));
    });
    TransferSetup setup;
    if (sourceSession.isOpen() && destinationSession.isOpen()) {
        trap.step(130,
                  [&] { setup = PrepareTransfer(sourceSession, destinationSession, kTimeout); });
    }

    // Once a statement has been refused nothing more is written, so later tables are neither
    // asked about nor dropped: a confirmed overwrite never loses a table without its copy.
    for (int i = from.count() - 1; i >= 0 && carryOn; --i) {
        description.clear();
        bool selected = false;
        trap.step(146, [&] { selected = from.isSelected(i); });
        if (!selected) continue;
        QString table;
        trap.step(148, [&] { table = from.text(i); });
        if (setup.sameDatabase) {
            ui.messageBox(SameDatabaseText(table), kAppTitle, Buttons::Ok, Icon::Information);
            continue;
        }
        if (trap.test(152, [&] { return ListContains(to, table); })) {
            const Answer answer = ui.messageBox(
                QStringLiteral("Would you like to overwrite ") + table + QStringLiteral("?"),
                QStringLiteral("Overwrite?"), Buttons::YesNo, Icon::None);
            if (answer != Answer::Yes) continue;
            const bool dropped = trap.step(158, [&] {
                destinationSession.execute(QStringLiteral("DROP TABLE ") + QuoteIdentifier(table));
            });
            // A table the server did not drop is still there, so it keeps its entry.
            if (dropped) trap.step(160, [&] { ListRemove(to, table); });
        }

        ReadColumnDescription(trap, ui, sourceSession, table, description);
        carryOn = ExecuteSQL(ui, destinationSession, BuildCreateStatement(table, description));
        if (!carryOn) break;  // the table does not exist, so its name is not listed

        RowCopySettings rows{setup.backslashEscapes, false, setup.limits};
        trap.step(200, [&] {
            rows.transactional = IsTransactional(destinationSession, table, rows.backslashEscapes);
        });
        carryOn = CopyRows(trap, ui, sourceSession, destinationSession, table, description, rows);
        trap.step(late(260), [&] { to.append(table); });
    }

    trap.step(late(268), [&] { AddTablesToMySQLList(ui, from, sourceString); });
    // A session that never opened has nothing to close.
    if (sourceSession.isOpen()) trap.step(late(270), [&] { sourceSession.close(); });
    if (destinationSession.isOpen()) trap.step(late(272), [&] { destinationSession.close(); });
    trap.step(late(274), [&] { ui.setPointer(Pointer::Default); });
    trap.step(late(276), [&] { ui.setProgress(0); });
}

}  // namespace tablemill
