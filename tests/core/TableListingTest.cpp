/*
 * Runs AddTablesToMySQLList and CanConnectToMySQL against a scratch database on a test server,
 * with ScriptedUser standing in for the user's dialogs and boxes. A listing replaces the list's
 * entries with the server's table names, makes entry 0 current and leaves every flag clear. The
 * tests cover order, exact names, an empty database and a refused login.
 */
#include <gtest/gtest.h>

#include "ScriptedUser.h"
#include "TestServer.h"
#include "app/LocationTexts.h"
#include "tables/MySQLTables.h"
#include "tables/TableList.h"

using namespace tablemill;
using namespace tablemill::test;

TEST(AddTablesToMySQLList, ListsTablesInServerOrderWithEntryZeroCurrentAndNoneSelected) {
    ScratchDatabase db;
    db.exec("CREATE TABLE b (i INT)");
    db.exec("CREATE TABLE a (i INT)");
    db.exec("CREATE TABLE c (i INT)");
    ScriptedUser user;
    TableList list;
    AddTablesToMySQLList(user, list, db.connectionString());
    // Tables created as b, a, c come back as a, b, c, so the list follows the server's order
    // rather than the creation order.
    EXPECT_EQ(list.entries(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(list.currentIndex(), 0);
    for (int i = 0; i < list.count(); ++i) EXPECT_FALSE(list.isSelected(i));
    EXPECT_GE(user.eventsProcessed(), 3);

    // A refill replaces the entries (and their flags) instead of adding to them.
    list.setSelected(1, true);
    AddTablesToMySQLList(user, list, db.connectionString());
    EXPECT_EQ(list.entries(), QStringList({"a", "b", "c"}));
    EXPECT_FALSE(list.isSelected(1));
}

TEST(AddTablesToMySQLList, KeepsNamesExactlyAsTheServerReturnsThem) {
    ScratchDatabase db;
    db.exec("CREATE TABLE `Order Items` (i INT)");
    db.exec("CREATE TABLE `ÜBER x` (i INT)");
    // What a broken send left beside a table is not listed; a name only like it is.
    db.exec("CREATE TABLE `#tablemill-new-0123456789abcdef` (i INT)");
    db.exec("CREATE TABLE `#tablemill-new-mine` (i INT)");
    ScriptedUser user;
    TableList list;
    AddTablesToMySQLList(user, list, db.connectionString());
    EXPECT_TRUE(list.entries().contains("Order Items"));
    EXPECT_TRUE(list.entries().contains("ÜBER x"));
    EXPECT_FALSE(list.entries().contains("#tablemill-new-0123456789abcdef"));
    EXPECT_TRUE(list.entries().contains("#tablemill-new-mine"));
}

TEST(AddTablesToMySQLList, AnEmptyDatabaseLeavesAnEmptyListWithoutABox) {
    ScratchDatabase db;
    ScriptedUser user;
    TableList list;
    list.append("stale");
    list.setCurrentIndex(0);
    AddTablesToMySQLList(user, list, db.connectionString());
    EXPECT_EQ(list.count(), 0);
    // The stale entry goes, the current index returns to -1, and no box is shown.
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_TRUE(user.boxes().empty());
}

TEST(WrongPassword, ProbeIsSilentlyFalseAndListingReportsEachFailingStepAndEmptiesTheList) {
    ScratchDatabase db;
    db.exec("CREATE TABLE t (i INT)");
    ConnectionProfile wrong = db.profile();
    wrong.password = "wrong";
    const QString connection = BuildConnectionString(wrong, ConnectionStringStyle::Standard);

    TableList list;
    list.append(QStringList{"old1", "old2"});
    // The probe reports failure only through its return value, and no ScriptedUser is involved.
    EXPECT_FALSE(CanConnectToMySQL(list, connection));
    EXPECT_TRUE(CanConnectToMySQL(list, db.connectionString()));

    ScriptedUser user;
    const QString& where = location::kAddTablesToMySQLList;
    // Five errors are expected for the failed listing, each pairing the listing's location with a
    // number.
    user.expectError(where, 106).expectError(where, 108).expectError(where, 112);
    user.expectError(where, 120).expectError(where, 122);
    AddTablesToMySQLList(user, list, connection);
    EXPECT_EQ(list.count(), 0);
    ASSERT_FALSE(user.boxes().empty());
    // The first box carries the server's refusal text.
    EXPECT_TRUE(user.boxes()[0].text.startsWith("Access denied"));
}
