/*
 * Checks that connection failures end in bounded time and leave the table list usable. A server
 * that accepts connections but never answers must make both the reachability probe and the
 * connection test give up within four times the default connect time-out. Then a closed port, an
 * unknown host and a missing database must each fail the probe, show the connection test's box,
 * produce the listing's five error boxes and empty the list. After each failure, a fill from the
 * good database must work again.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <iostream>

#include "Listeners.h"
#include "ScriptedUser.h"
#include "TestServer.h"
#include "app/LocationTexts.h"
#include "connection/ConnectionTest.h"
#include "connection/DatabaseSession.h"
#include "tables/MySQLTables.h"
#include "tables/TableList.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// Seconds an operation took; the figure goes to the test log.
template <typename Operation>
double Seconds(const char* what, Operation operation) {
    QElapsedTimer timer;
    timer.start();
    // Only the operation is timed; the log line is written after the clock is read.
    operation();
    const double seconds = static_cast<double>(timer.elapsed()) / 1000.0;
    std::cout << "[ figure ] " << what << " gave up after " << seconds << " s\n";
    return seconds;
}

}  // namespace

TEST(NetworkFaults, AServerThatNeverAnswersCostsTheConnectTimeOutNotAFreeze) {
    SilentServer silent;
    ASSERT_TRUE(silent.listening());
    ConnectionProfile hung = ProfileFor(QStringLiteral("x"));
    hung.port = silent.port();
    const QString standard = BuildConnectionString(hung, ConnectionStringStyle::Standard);
    // Far above the connect time-out, far below the 5000 s a Send allows itself.
    const double bound = 4.0 * DatabaseSession::kDefaultConnectionTimeout;

    TableList list;
    // Starting at true means the check that follows proves the probe itself returned false.
    bool reachable = true;
    EXPECT_LT(Seconds("the probe", [&] { reachable = CanConnectToMySQL(list, standard); }), bound);
    EXPECT_FALSE(reachable);

    ScriptedUser user;
    // The expected box is registered before the call, so the scripted user can match it when the
    // test shows it.
    user.expectMessage(kCouldNotConnect);
    EXPECT_LT(Seconds("the connection test",
                      [&] { TestConnection(user, FixedProfiles(hung, hung), Side::One); }),
              bound);
}

TEST(NetworkFaults, WrongPortUnknownHostOrMissingDatabaseFailAndTheNextFillWorks) {
    ScratchDatabase db;
    db.exec(QStringLiteral("CREATE TABLE a (i INT)"));
    ConnectionProfile closedPort = db.profile();
    closedPort.port = ClosedPort();
    ConnectionProfile unknownHost = db.profile();
    unknownHost.server = QStringLiteral("no-such-host.invalid");
    ConnectionProfile missingDatabase = db.profile();
    // The name is derived from the real database, so only the database part of the profile is
    // wrong.
    missingDatabase.database += QStringLiteral("_missing");

    TableList list;
    // The list is shared across iterations, so the second and third bad profiles start from the
    // list that the previous good fill left holding "a". That shows a failure empties a filled
    // list.
    for (const ConnectionProfile& bad : {closedPort, unknownHost, missingDatabase}) {
        const QString string = BuildConnectionString(bad, ConnectionStringStyle::Standard);
        EXPECT_FALSE(CanConnectToMySQL(list, string));
        ScriptedUser user;
        user.expectMessage(kCouldNotConnect);
        TestConnection(user, FixedProfiles(bad, bad), Side::One);
        // The open, the query and the row count fail, each with its box; the list is emptied.
        user.expectError(location::kAddTablesToMySQLList, 106)
            .expectError(location::kAddTablesToMySQLList, 108)
            .expectError(location::kAddTablesToMySQLList, 112)
            .expectError(location::kAddTablesToMySQLList, 120)
            .expectError(location::kAddTablesToMySQLList, 122);
        AddTablesToMySQLList(user, list, string);
        EXPECT_EQ(list.count(), 0);

        // A fresh user with no expectations, used for a fill that should show no box.
        ScriptedUser again;
        AddTablesToMySQLList(again, list, db.connectionString());
        EXPECT_EQ(list.entries(), QStringList({QStringLiteral("a")}));
    }
}
