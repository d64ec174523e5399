/*
 * Runs Sends into a private server whose global limits are lowered, to see how a Send stops when
 * the destination refuses. One test caps max_allowed_packet at 1 MiB and sends a table whose third
 * row is 2 MiB. The other holds a write lock on the destination table with 2-second lock
 * time-outs. Each checks the box shown, what the destination holds afterwards, that the
 * destination list matches the server and that the pointer is back to default.
 */
#include <gtest/gtest.h>

#include "FaultBed.h"
#include "app/LocationTexts.h"
#include "tables/SendTables.h"

using namespace tablemill;
using namespace tablemill::test;

TEST(SendLimits, ARowLargerThanTheDestinationsPacketStopsWithTheRowsBeforeItWritten) {
    PrivateServer server;
    {
        DatabaseSession admin;
        admin.open(server.connectionString(QString()));
        // 1048576 bytes is 1 MiB.
        admin.execute(QStringLiteral("SET GLOBAL max_allowed_packet = 1048576"));
    }
    PrivateDatabase two(server, QStringLiteral("two"));
    ScratchDatabase one(QStringLiteral("p1"));  // the shared server sends the row whole
    one.exec(QStringLiteral("CREATE TABLE t (id INT, v LONGTEXT)"));
    // 2 << 20 is 2,097,152 characters, twice the destination's packet limit. Row 3 cannot be
    // written, while rows 1 and 2 come before it.
    one.exec(
        QStringLiteral("INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, REPEAT('c', 2 << 20)), "
                       "(4, 'd')"));
    FixedProfiles profiles(one.profile(), two.profile());
    TableList list1;
    TableList list2;
    ListAndSelect(list1, one.connectionString(), {QStringLiteral("t")});

    AnswerAllUser user;
    SendTables(user, profiles, list1, list2, Side::One);
    const QStringList runtime = user.textsStartingWith(QStringLiteral("Run-time error: "));
    ASSERT_EQ(runtime.size(), 1) << user.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(runtime.first().contains(QStringLiteral("max_allowed_packet")))
        << runtime.first().toStdString();
    // Only rows 1 and 2 are written; row 4, after the refused row, is not.
    EXPECT_EQ(two.scalar(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM t")),
              QStringLiteral("1,2"));
    // The destination table exists, with its two rows, so the list shows it.
    EXPECT_EQ(list2.entries(), QStringList({QStringLiteral("t")}));
    EXPECT_EQ(user.pointer(), Pointer::Default);
}

TEST(SendLimits, ALockedDestinationTableIsNotLostAndTheListStaysTrue) {
    PrivateServer server;
    {
        DatabaseSession admin;
        admin.open(server.connectionString(QString()));
        // Both time-outs are set to 2 s: lock_wait_timeout bounds metadata lock waits and
        // innodb_lock_wait_timeout bounds InnoDB row lock waits. This keeps the blocked Send
        // short.
        admin.execute(QStringLiteral("SET GLOBAL lock_wait_timeout = 2"));
        admin.execute(QStringLiteral("SET GLOBAL innodb_lock_wait_timeout = 2"));
    }
    PrivateDatabase one(server, QStringLiteral("one"));
    PrivateDatabase two(server, QStringLiteral("two"));
    one.exec(QStringLiteral("CREATE TABLE t (id INT, v TEXT)"));
    one.exec(FillStatement(QStringLiteral("t"), 50, 10));
    two.exec(QStringLiteral("CREATE TABLE t (id INT, v TEXT)"));
    // This row marks the destination's own table, so the checks can tell it survived.
    two.exec(QStringLiteral("INSERT INTO t VALUES (99, 'theirs')"));
    FixedProfiles profiles(one.profile(), two.profile());
    TableList list1;
    TableList list2;
    ListAndSelect(list1, one.connectionString(), {QStringLiteral("t")});
    // The destination list is filled from the server with nothing selected, so it starts out
    // listing t.
    ListAndSelect(list2, two.connectionString(), {});

    DatabaseSession blocker;
    blocker.open(two.connectionString());
    // A separate session holds the write lock until it is released below, so the Send's statements
    // on t must wait.
    blocker.execute(QStringLiteral("LOCK TABLES t WRITE"));
    AnswerAllUser user;
    SendTables(user, profiles, list1, list2, Side::One);
    // Putting the copy in place waited for the lock and gave up; the table is still there,
    // with its row, and still listed.
    EXPECT_TRUE(user.texts().join(QLatin1Char('\n')).contains(QStringLiteral("Lock wait timeout")))
        << user.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(
        two.scalar(QStringLiteral("SELECT GROUP_CONCAT(TABLE_NAME) FROM "
                                  "information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()")),
        QStringLiteral("t"));
    // The lock is released before the destination table is read, so the SELECT does not wait.
    blocker.execute(QStringLiteral("UNLOCK TABLES"));
    EXPECT_EQ(two.scalar(QStringLiteral("SELECT GROUP_CONCAT(id) FROM t")), QStringLiteral("99"));
    EXPECT_EQ(list2.entries(), QStringList({QStringLiteral("t")}));
    EXPECT_EQ(user.pointer(), Pointer::Default);

    user.clear();
    ListAndSelect(list1, one.connectionString(), {QStringLiteral("t")});
    // With the lock gone, the same Send asks once to overwrite and then replaces the single row
    // with the source's 50.
    SendTables(user, profiles, list1, list2, Side::One);
    EXPECT_EQ(user.texts(), QStringList({QStringLiteral("Would you like to overwrite t?")}));
    EXPECT_EQ(two.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("50"));
}
