#include <gtest/gtest.h>

#include <signal.h>

#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include "CliProcess.h"
#include "TestServer.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// Profile #1 on a source database, profile #2 on a destination database.
class CliSend : public ::testing::Test {
  protected:
    CliSend() {
        source.exec("CREATE TABLE kept (id INT, name VARCHAR(20))");
        source.exec("INSERT INTO kept VALUES (1, 'one'), (2, 'two'), (3, 'three')");
        source.exec("CREATE TABLE fresh (id INT)");
        source.exec("INSERT INTO fresh VALUES (10), (20)");
        source.exec("CREATE TABLE other (id INT)");
        destination.exec("CREATE TABLE kept (id INT, name VARCHAR(20))");
        destination.exec("INSERT INTO kept VALUES (99, 'old')");
        StoreProfile(settings, Side::One, source.profile());
        StoreProfile(settings, Side::Two, destination.profile());
    }
    QStringList destinationTables() {
        QStringList t = destination.tables();
        t.sort();
        return t;
    }

    TempSettings settings;
    ScratchDatabase source{QStringLiteral("src")};
    ScratchDatabase destination{QStringLiteral("dst")};
};

}  // namespace

TEST_F(CliSend, OverwriteNoSkipsTheExistingTableAndCopiesTheRest) {
    // Standard input is not a terminal here, so the question is answered no by default.
    const CliRun run = RunCli({"send", "1", "kept", "fresh"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(destinationTables(), QStringList({"fresh", "kept"}));
    EXPECT_EQ(destination.column("SELECT id FROM kept"), QStringList({"99"}));
    EXPECT_EQ(destination.column("SELECT id FROM fresh ORDER BY id"), QStringList({"10", "20"}));
    const QStringList lines = run.errLines();
    ASSERT_EQ(lines.size(), 2) << run.err.toStdString();
    // "kept" is listed after "fresh", so it is asked about first.
    EXPECT_EQ(lines[0], "Would you like to overwrite kept? no");
    EXPECT_TRUE(lines[1].startsWith("fresh: 2 rows sent to MySQL #2")) << lines[1].toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

TEST_F(CliSend, OverwriteYesReplacesTheTable) {
    const CliRun run = RunCli({"send", "1", "--overwrite=yes", "kept"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(destination.column("SELECT name FROM kept ORDER BY id"),
              QStringList({"one", "two", "three"}));
    const QStringList lines = run.errLines();
    ASSERT_EQ(lines.size(), 2) << run.err.toStdString();
    EXPECT_EQ(lines[0], "Would you like to overwrite kept? yes");
    EXPECT_TRUE(lines[1].startsWith("kept: 3 rows sent to MySQL #2"));
}

TEST_F(CliSend, OverwriteAskReadsTheAnswerFromStandardInput) {
    const CliRun run = RunCli({"send", "1", "--overwrite=ask", "kept"}, "maybe\ny\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(destination.column("SELECT id FROM kept ORDER BY id"), QStringList({"1", "2", "3"}));
    EXPECT_EQ(run.err.count("Would you like to overwrite kept? [y/n] "), 2);

    // The end of the input answers no.
    source.exec("UPDATE kept SET id = id + 10");
    const CliRun eof = RunCli({"send", "1", "--overwrite=ask", "kept"});
    EXPECT_EQ(eof.exitCode, 0);
    EXPECT_EQ(destination.column("SELECT id FROM kept ORDER BY id"), QStringList({"1", "2", "3"}));
}

TEST_F(CliSend, AllTablesTheOtherWay) {
    destination.exec("CREATE TABLE extra (v VARCHAR(10))");
    destination.exec("INSERT INTO extra VALUES ('x'), (NULL)");
    const CliRun run = RunCli({"send", "2", "--all", "--overwrite=no"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList tables = source.tables();
    tables.sort();
    EXPECT_EQ(tables, QStringList({"extra", "fresh", "kept", "other"}));
    EXPECT_EQ(source.column("SELECT v FROM extra ORDER BY v"), QStringList({"NULL", "x"}));
    EXPECT_EQ(source.column("SELECT id FROM kept ORDER BY id"), QStringList({"1", "2", "3"}));
    EXPECT_TRUE(run.err.contains("Would you like to overwrite kept? no"));
}

TEST_F(CliSend, AnUnknownTableIsAUsageErrorAndNothingIsSent) {
    const CliRun run = RunCli({"send", "1", "--overwrite=yes", "fresh", "nosuch", "kept"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("MySQL #1 has no table named \"nosuch\""));
    EXPECT_EQ(destinationTables(), QStringList({"kept"}));
    EXPECT_EQ(destination.column("SELECT id FROM kept"), QStringList({"99"}));
}

TEST_F(CliSend, ARejectedRowStopsTheWritingAndExitsOne) {
    // The empty error value a permissive mode left in the third row's ENUM: strict mode,
    // which a send writes under, refuses it.
    source.exec("CREATE TABLE notes (id INT, body ENUM('plain', 'after'))");
    source.exec("SET SESSION sql_mode = ''");
    source.exec(
        "INSERT INTO notes VALUES (1, 'plain'), (2, 'plain'), (3, 'no such member'), "
        "(4, 'after')");
    const CliRun run = RunCli({"send", "1", "notes", "fresh"});
    EXPECT_EQ(run.exitCode, 1);
    const QStringList runtime = run.errLines().filter(QRegularExpression("^Run-time error: "));
    ASSERT_EQ(runtime.size(), 1) << run.err.toStdString();
    EXPECT_EQ(destination.column("SELECT id FROM notes ORDER BY id"), QStringList({"1", "2"}));
    // After the rejection nothing more is written: "fresh", next in line, is not created.
    EXPECT_FALSE(destination.tables().contains("fresh"));
    EXPECT_TRUE(run.err.contains("notes: added to the MySQL #2 list, but not copied completely"))
        << run.err.toStdString();
}

// Stopped half-way through a confirmed overwrite by Ctrl-C, SIGTERM or a kill, a send leaves
// the old table unchanged; the next send replaces it and leaves no other table behind.
TEST_F(CliSend, AnOverwriteStoppedHalfWayLeavesTheOldTableAndTheNextSendCleansUp) {
    source.exec("CREATE TABLE big (id INT, v VARCHAR(100))");
    source.exec("INSERT INTO big SELECT seq, REPEAT('v', 90) FROM seq_1_to_400000");
    destination.exec("CREATE TABLE big (id INT, old VARCHAR(10))");
    destination.exec("INSERT INTO big VALUES (7, 'theirs')");
    const QString sideTables = QStringLiteral(
        "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
        "TABLE_NAME LIKE '#tablemill-%'");
    for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
        QProcess process;
        process.start(QStringLiteral(TABLEMILL_CLI_PATH), {"send", "1", "--overwrite=yes", "big"});
        ASSERT_TRUE(process.waitForStarted());
        process.closeWriteChannel();
        // Half-way: the copy exists beside the old table and rows are going in.
        bool copying = false;
        for (int i = 0; i < 2000 && !copying && process.state() == QProcess::Running; ++i) {
            QThread::msleep(5);
            copying = destination.scalar(sideTables) != QStringLiteral("0");
        }
        ASSERT_TRUE(copying) << "signal " << signal << ": "
                             << process.readAllStandardError().toStdString();
        QThread::msleep(150);
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(60'000));
        EXPECT_NE(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, 0);
        EXPECT_EQ(destination.scalar("SELECT GROUP_CONCAT(id, old) FROM big"), "7theirs")
            << "signal " << signal;
    }
    const CliRun again = RunCli({"send", "1", "--overwrite=yes", "big"});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(destination.scalar("SELECT COUNT(*) FROM big"), "400000");
    EXPECT_EQ(destination.scalar(sideTables), "0");
    EXPECT_EQ(destinationTables(), QStringList({"big", "kept"}));
}
