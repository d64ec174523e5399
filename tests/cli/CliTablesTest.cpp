#include <gtest/gtest.h>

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
        ConnectionProfile wrong = db.profile();
        wrong.password += "x";
        StoreProfile(settings, Side::Two, wrong);
    }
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
    EXPECT_EQ(list.out, "a\nb\nc\n");
    EXPECT_TRUE(list.err.isEmpty());

    const CliRun failed = RunCli({"list", "2"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.out.isEmpty());
    // The error box, flattened: title and description, then its location and step.
    ASSERT_GE(failed.errLines().size(), 2);
    EXPECT_TRUE(failed.errLines()[0].startsWith("Application Error: Access denied"));
    EXPECT_EQ(failed.errLines()[1].trimmed(),
              "in Tablemill11/7/2013.MySQL.AddTablesToMySQLList at line 106");
}

TEST_F(CliTables, DeleteDropsTheNamedTables) {
    const CliRun run = RunCli({"delete", "1", "c", "a"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty());
    EXPECT_EQ(db.tables(), QStringList({"b"}));
}

TEST_F(CliTables, ATableTheDatabaseLacksIsAUsageErrorAndNothingIsDropped) {
    const CliRun run = RunCli({"delete", "1", "a", "nosuch"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("\"nosuch\"")) << run.err.toStdString();
    EXPECT_EQ(sortedTables(), QStringList({"a", "b", "c"}));

    EXPECT_EQ(RunCli({"rename", "1", "nosuch", "z"}).exitCode, 2);
    EXPECT_EQ(RunCli({"rename", "1", "a", ""}).exitCode, 2);
    EXPECT_EQ(sortedTables(), QStringList({"a", "b", "c"}));
}

TEST_F(CliTables, RenameRenamesAndARefusedRenameExitsOneWithTheServersReason) {
    const CliRun run = RunCli({"rename", "1", "b", "z`q"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(sortedTables(), QStringList({"a", "c", "z`q"}));

    const CliRun refused = RunCli({"rename", "1", "a", "c"});
    EXPECT_EQ(refused.exitCode, 1);
    ASSERT_EQ(refused.errLines().size(), 3);
    EXPECT_EQ(refused.errLines()[0], "Application Error: Table 'c' already exists");
    EXPECT_EQ(refused.errLines()[1].trimmed(),
              "in Tablemill11/7/201310/24/2013.Form2.PushButton5_Click at line 128");
    EXPECT_EQ(sortedTables(), QStringList({"a", "c", "z`q"}));
}

TEST_F(CliTables, DeleteOnAnUnreachableSideExitsOneAndChangesNothing) {
    // Profile #2 names the same database with a wrong password.
    const CliRun run = RunCli({"delete", "2", "a"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.startsWith("Application Error: Access denied"));
    EXPECT_EQ(sortedTables(), QStringList({"a", "b", "c"}));
}
