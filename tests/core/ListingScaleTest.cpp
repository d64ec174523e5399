/*
 * Builds 10,000 in-memory tables on a private server, fills a table list from them and times the
 * fill. It then checks that the fill replaced the list's earlier entry, kept the server's order,
 * left the first row current and unselected the last, and kept the user's event loop turning.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <iostream>

#include "FaultBed.h"
#include "ScriptedUser.h"
#include "tables/MySQLTables.h"
#include "tables/TableList.h"

using namespace tablemill;
using namespace tablemill::test;

TEST(ListingScale, TenThousandTablesAreListedWholeInServerOrder) {
    constexpr int kTables = 10000;
    // A server of its own, in memory: 10,000 CREATE TABLEs on disk take the shared server
    // a minute, and DROP DATABASE as long again.
    PrivateServer server;
    PrivateDatabase db(server, QStringLiteral("many"));
    // LPAD pads each number to five digits, giving t00000 to t09999, so text order equals creation
    // order; the first, last and sorted checks below rely on that.
    db.exec(QStringLiteral(
        "CREATE PROCEDURE make_tables(n INT) BEGIN DECLARE i INT DEFAULT 0; WHILE i < n DO "
        "SET @s = CONCAT('CREATE TABLE t', LPAD(i, 5, '0'), ' (i INT) ENGINE=MEMORY'); "
        "PREPARE s FROM @s; EXECUTE s; DEALLOCATE PREPARE s; SET i = i + 1; END WHILE; END"));
    db.exec(QStringLiteral("CALL make_tables(%1)").arg(kTables));
    db.exec(QStringLiteral("DROP PROCEDURE make_tables"));

    ScriptedUser user;
    TableList list;
    // The fill must drop this entry: the count check below allows exactly kTables entries and
    // nothing more.
    list.append(QStringLiteral("stale"));
    QElapsedTimer timer;
    timer.start();
    AddTablesToMySQLList(user, list, db.connectionString());
    // Clamping to at least 1 ms keeps the tables-per-second figure from dividing by zero on a very
    // fast fill.
    const double seconds = static_cast<double>(qMax<qint64>(timer.elapsed(), 1)) / 1000.0;
    std::cout << "[ figure ] " << kTables << " tables listed in " << seconds
              << " s: " << static_cast<qint64>(kTables / seconds) << " tables per second\n";

    ASSERT_EQ(list.count(), kTables);
    EXPECT_EQ(list.text(0), QStringLiteral("t00000"));
    EXPECT_EQ(list.text(kTables - 1), QStringLiteral("t09999"));
    QStringList sorted = list.entries();
    sorted.sort();
    // Comparing against a sorted copy shows the list already arrived in ascending order.
    EXPECT_EQ(sorted, list.entries());
    EXPECT_EQ(list.currentIndex(), 0);
    EXPECT_FALSE(list.isSelected(kTables - 1));
    EXPECT_GE(user.eventsProcessed(), kTables);  // the window stays responsive throughout
}
