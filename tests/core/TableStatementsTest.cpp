#include <gtest/gtest.h>

#include "ScriptedUser.h"
#include "TestServer.h"
#include "tables/TableList.h"
#include "tables/TableOperations.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// The server's general log: the statements that reached the server from the sessions opened on
// one database. Tests run in parallel against one server, so the log is switched on and left on:
// switching it off would cut another test's log short.
class StatementLog {
  public:
    explicit StatementLog(ScratchDatabase& db) : db_(db) {
        db_.exec("SET GLOBAL log_output = 'TABLE'");
        db_.exec("SET GLOBAL general_log = 1");
    }
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    // Statements starting with `verb`, oldest first, from connections that opened on the
    // database.
    QStringList statements(const QString& verb) {
        return db_.column(
            QStringLiteral("SELECT CONVERT(argument USING utf8mb4) FROM mysql.general_log "
                           "WHERE command_type = 'Query' AND argument LIKE '%1%%' AND "
                           "thread_id IN (SELECT thread_id FROM mysql.general_log WHERE "
                           "command_type = 'Connect' AND argument LIKE '%% on %2 %%') "
                           "ORDER BY event_time")
                .arg(verb, db_.name()));
    }

  private:
    ScratchDatabase& db_;
};

}  // namespace

TEST(TableStatements, DropAndRenameTextsAsTheServerReceivesThem) {
    ScratchDatabase db;
    for (const char* t : {"a", "b", "c", "d`e"}) {
        db.exec(QStringLiteral("CREATE TABLE `%1` (i INT)").arg(QString(t).replace("`", "``")));
    }
    StatementLog log(db);
    const FixedProfiles profiles(db.profile(), db.profile());
    ScriptedUser user;
    TableList list;
    list.append(QStringList{"a", "b", "c", "d`e"});
    list.setCurrentIndex(0);

    list.setSelected(0, true);
    DeleteTables(user, profiles, list, Side::One);
    list.setSelected(0, true);  // "b" is entry 0 now
    DeleteTables(user, profiles, list, Side::Two);
    list.setSelected(1, true);  // "d`e"
    DeleteTables(user, profiles, list, Side::One);
    // The server trims a trailing ";" before it logs a statement, so side #2's "DROP TABLE `b`;"
    // shows without it.
    EXPECT_EQ(log.statements("DROP"),
              QStringList({"DROP TABLE `a`", "DROP TABLE `b`", "DROP TABLE `d``e`"}));

    user.expectInput("Enter new name of c:", "f");
    list.setSelected(0, true);
    RenameTable(user, profiles, list, Side::One);
    EXPECT_EQ(log.statements("RENAME"), QStringList({"RENAME TABLE `c` TO `f`"}));
    EXPECT_EQ(db.tables(), QStringList({"f"}));
}
