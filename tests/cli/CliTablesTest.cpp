/*
 * Runs the command-line program as a separate process against a scratch database and checks the
 * exit code, standard output and standard error of its list, delete and rename commands. Before
 * each test the fixture creates tables a, b and c and stores two connection profiles in temporary
 * settings. Each test calls RunCli and then reads the database directly to see what changed. Exit
 * code 0 means success, 1 a failure reported by the server on one line of standard error, and 2 a
 * usage error that leaves the tables as they were.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CliProcess.h"
#include "TestServer.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// Profile #1 on one scratch database with tables a, b, c; profile #2 on an unreachable one.
class CliTables : public ::testing::Test {
  protected:
    CliTables() {
        for (const char* t : {"a", "b", "c"})
            db.exec(QStringLiteral("CREATE TABLE %1 (i INT)").arg(t));
        StoreProfile(settings, Side::One, db.profile());
        // Copies the working profile and appends one character to the password, so side 2 reaches
        // the same server and database but fails to log in.
        ConnectionProfile wrong = db.profile();
        wrong.password += "x";
        StoreProfile(settings, Side::Two, wrong);
    }
    // "MySQL #1 (127.0.0.1:3306/db)", as failure lines name a side.
    QString server(int side) {
        return QStringLiteral("MySQL #%1 (%2:%3/%4)")
            .arg(side)
            .arg(db.profile().server, db.profile().port, db.name());
    }
    // Sorting keeps the comparisons independent of the order in which db.tables() returns names.
    QStringList sortedTables() {
        QStringList t = db.tables();
        t.sort();
        return t;
    }

    TempSettings settings;
    ScratchDatabase db;
};

}  // namespace

TEST_F(CliTables, ListPrintsOneTablePerLineOnStandardOutputOnly) {
    const CliRun list = RunCli({"list", "1"});
    EXPECT_EQ(list.exitCode, 0);
    // Each name is followed by a newline, including the last, and the names come in the order a,
    // b, c.
    EXPECT_EQ(list.out, "a\nb\nc\n");
    EXPECT_TRUE(list.err.isEmpty());

    const CliRun failed = RunCli({"list", "2"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.out.isEmpty());
    // One line for one cause: the database, the server's text and its number.
    ASSERT_EQ(failed.errLines().size(), 1) << failed.err.toStdString();
    EXPECT_TRUE(failed.errLines()[0].startsWith(server(2) + ": Access denied for user"));
    EXPECT_TRUE(failed.errLines()[0].endsWith("(1045)"));

    // With --json the same listing comes as an object whose "tables" array holds the names.
    const QJsonObject json =
        QJsonDocument::fromJson(RunCli({"list", "1", "--json"}).out.toUtf8()).object();
    EXPECT_EQ(json["tables"].toArray().toVariantList(), QVariantList({"a", "b", "c"}));
}

TEST_F(CliTables, DeleteDropsTheNamedTables) {
    // The names are given out of order, c before a, and both are dropped.
    const CliRun run = RunCli({"delete", "1", "c", "a"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty());
    EXPECT_EQ(db.tables(), QStringList({"b"}));
}

TEST_F(CliTables, ATableTheDatabaseLacksIsAUsageErrorAndNothingIsDropped) {
    // Table a exists, yet it is still present afterwards, so every name is checked before anything
    // is dropped.
    const CliRun run = RunCli({"delete", "1", "a", "nosuch"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("\"nosuch\"")) << run.err.toStdString();
    EXPECT_EQ(sortedTables(), QStringList({"a", "b", "c"}));

    EXPECT_EQ(RunCli({"rename", "1", "nosuch", "z"}).exitCode, 2);
    // An empty new name is rejected the same way as a missing source table.
    EXPECT_EQ(RunCli({"rename", "1", "a", ""}).exitCode, 2);
    EXPECT_EQ(sortedTables(), QStringList({"a", "b", "c"}));
}

TEST_F(CliTables, RenameRenamesAndARefusedRenameExitsOneWithTheServersReason) {
    // A backtick in the new name must end up as part of the table name.
    const CliRun run = RunCli({"rename", "1", "b", "z`q"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(sortedTables(), QStringList({"a", "c", "z`q"}));

    // The server refuses to rename onto an existing table, so the program exits with 1 rather than
    // 2.
    const CliRun refused = RunCli({"rename", "1", "a", "c"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.errLines(), QStringList({server(1) + ": Table 'c' already exists (1050)"}));
    // --verbose shows the window program's box whole: its routine and step, and the e-mail.
    const CliRun verbose = RunCli({"rename", "1", "a", "c", "-v"});
    EXPECT_EQ(verbose.exitCode, 1);
    ASSERT_EQ(verbose.errLines().size(), 3);
    EXPECT_EQ(verbose.errLines()[0], "Application Error: Table 'c' already exists");
    EXPECT_EQ(verbose.errLines()[1].trimmed(),
              "in Tablemill11/7/201310/24/2013.Form2.PushButton5_Click at line 128");
    EXPECT_TRUE(verbose.errLines()[2].contains("e-mail"));
    EXPECT_EQ(sortedTables(), QStringList({"a", "c", "z`q"}));
}

TEST_F(CliTables, DeleteOnAnUnreachableSideExitsOneAndChangesNothing) {
    // Profile #2 names the same database with a wrong password.
    const CliRun run = RunCli({"delete", "2", "a"});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.errLines().size(), 1) << run.err.toStdString();
    EXPECT_TRUE(run.errLines()[0].startsWith(server(2) + ": Access denied"));
    // Although side 2 points at the same database, the failed login leaves all three tables in
    // place.
    EXPECT_EQ(sortedTables(), QStringList({"a", "b", "c"}));
}
