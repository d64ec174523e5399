#include "MySQLTables.h"

#include <QStringList>

#include "TableList.h"
#include "app/ErrorTrap.h"
#include "app/LocationTexts.h"
#include "app/UserInterface.h"
#include "connection/DatabaseSession.h"
#include "transfer/TableBuilder.h"

namespace tablemill {

namespace {
// Names are handed to the list in slices, so a view is not updated once per table while a
// database with thousands of tables is read.
constexpr qsizetype kAppendSlice = 512;
}  // namespace

void AddTablesToMySQLList(UserInterface& ui, TableList& list, const QString& connectionString,
                          std::optional<Side> side) {
    ErrorTrap trap(ui, location::kAddTablesToMySQLList);
    // Creating the session and the empty row set (steps 100 and 102) cannot fail here: the
    // client library is only reached when the session opens.
    DatabaseSession session;
    RowSet rows;
    trap.step(104, [&] { session.setCursorLocation(DatabaseSession::kClientSideCursor); });
    if (side) session.setSide(*side);
    trap.step(106, [&] { session.open(connectionString); });
    trap.step(108, [&] { rows = session.query(QStringLiteral("SHOW TABLES;")); });
    trap.step(110, [&] { list.clear(); });
    qint64 count = 0;
    trap.step(112, [&] { count = rows.recordCount(); });
    QStringList pending;
    for (qint64 i = 1; i <= count; ++i) {
        trap.step(114, [&] { ui.processEvents(); });
        // What a broken send left beside a table is its own, not one of the user's tables.
        trap.step(116, [&] {
            const QString name = rows.field(0).text();
            if (!TableBuilder::IsSideName(name)) pending.append(name);
        });
        if (!trap.step(118, [&] { rows.moveNext(); })) break;  // a row set that cannot move
        if (pending.size() >= kAppendSlice) {
            list.append(pending);
            pending.clear();
        }
    }
    list.append(pending);
    trap.step(120, [&] { rows.close(); });
    trap.step(122, [&] { session.close(); });
    // An empty database is not a failure: the list simply has no current entry.
    if (list.count() > 0) trap.step(124, [&] { list.setCurrentIndex(0); });
}

bool CanConnectToMySQL(TableList& /*list*/, const QString& connectionString) {
    try {
        DatabaseSession session;
        session.open(connectionString);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace tablemill
