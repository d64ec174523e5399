/*
 * Runs the built command-line program on a pseudo-terminal through PtyProcess, against the
 * TwoDatabases fixture's source and destination. Each test can wait for a text, type keys or send
 * a signal, and then calls finish() before it reads the whole screen. The checks cover what the
 * program drew, the question it asked, its exit status and whether the terminal still echoes.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "CliProcess.h"
#include "PtyProcess.h"
#include "TestServer.h"

using namespace tablemill;
using namespace tablemill::test;

using CliTerminal = TwoDatabases;

// A table name longer than the 40-column terminal, and enough rows that the live line is drawn
// while the copy runs.
TEST_F(CliTerminal, TheLiveLineFitsANarrowTerminalAndIsRedrawnInPlace) {
    const QString table = "orders_of_the_northern_region_by_quarter_and_year";
    source.exec("CREATE TABLE " + table + " (id INT, note VARCHAR(40))");
    source.exec("INSERT INTO " + table + " SELECT seq, REPEAT('x', 40) FROM seq_1_to_30000");
    PtyProcess cli({"send", "1", table}, 40);
    // finish() comes first so that every redraw up to the program's end is in the buffer. The
    // screen is printed only when the status is wrong.
    EXPECT_EQ(cli.finish(), 0) << cli.screen().toStdString();
    // Each drawing of the live line follows "\r" + erase-line and ends without a line break.
    int drawn = 0;
    // Splitting on carriage return plus erase-line yields one piece per redraw. Pieces holding a
    // line break are not live-line drawings and are skipped.
    for (const QString& piece : cli.screen().split("\r\x1b[K")) {
        if (piece.contains('\n') || piece.isEmpty()) continue;
        ++drawn;
        // The width stays below the 40 columns, so the name has to be cut. The counter and the
        // start of the name must survive.
        EXPECT_LE(piece.size(), 39) << piece.toStdString();
        EXPECT_TRUE(piece.startsWith("[1/1] orders_of_the")) << piece.toStdString();
    }
    EXPECT_GE(drawn, 1);
    EXPECT_TRUE(cli.screen().contains(table + ": copied to MySQL #2: 30000 rows"));
}

// Standard error goes to a log file, so the report line lands there. The overwrite question must
// still reach the terminal, and the answer must be read from it.
TEST_F(CliTerminal, TheQuestionGoesToTheTerminalWhenStandardErrorIsALog) {
    QTemporaryDir folder;
    const QString log = folder.filePath("tablemill.log");
    PtyProcess cli({"send", "1", "kept"}, 80, log);
    ASSERT_TRUE(cli.waitFor("Would you like to overwrite kept? [y/n] "))
        << cli.screen().toStdString();
    // Enter on a terminal sends a carriage return, not a newline.
    cli.type("y\r");
    EXPECT_EQ(cli.finish(), 0);
    EXPECT_EQ(destination.column("SELECT name FROM kept ORDER BY id"),
              QStringList({"one", "two", "three"}));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("kept: copied to MySQL #2: 3 rows"));
    // The report line appears only in the log, never on the screen.
    EXPECT_FALSE(cli.screen().contains("copied"));
}

TEST_F(CliTerminal, ASignalHalfWayStopsCleanlyAndNamesWhatWasNotCompleted) {
    // The same run is made once for each signal. After each run the destination must still hold
    // its old kept table and no fresh table.
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        {
            // The source table locked by another session: its copy waits half-way.
            DatabaseSession locker;
            locker.open(source.connectionString());
            locker.execute(QStringLiteral("LOCK TABLES kept WRITE"));
            // One table after another, so that the second is surely not begun.
            PtyProcess cli({"send", "1", "-y", "--jobs=1", "fresh", "kept"}, 80);
            // Waits until the live line names kept, so the signal arrives while that copy is held
            // back by the lock.
            ASSERT_TRUE(cli.waitFor("[1/2] kept")) << cli.screen().toStdString();
            if (signal == SIGINT)
                cli.type("\x03");  // Ctrl-C, as the terminal sends it
            else
                cli.signal(SIGTERM);
            // The lock is released only after the signal has gone out, so the interruption lands
            // mid-copy.
            locker.execute(QStringLiteral("UNLOCK TABLES"));
            // 130 and 143 are 128 plus the numbers of SIGINT and SIGTERM.
            EXPECT_EQ(cli.finish(), signal == SIGINT ? 130 : 143) << cli.screen().toStdString();
            const QString screen = cli.screen();
            EXPECT_TRUE(screen.contains(
                "kept: not sent: interrupted while it was copied; MySQL #2 keeps its table as it "
                "was"))
                << screen.toStdString();
            EXPECT_TRUE(screen.contains("fresh: not sent: interrupted before it"));
            EXPECT_TRUE(screen.contains(
                QStringLiteral("interrupted by %1: completed: none; not completed: kept, fresh")
                    .arg(signal == SIGINT ? "SIGINT" : "SIGTERM")));
            // Echo must be back on after the interrupted run.
            EXPECT_TRUE(cli.echoes());
        }
        // This is checked once the program and the locking session have gone: kept holds only its
        // old row with id 99 and name old, and no other table appeared.
        EXPECT_EQ(destination.column("SELECT CONCAT(id, name) FROM kept"), QStringList({"99old"}));
        EXPECT_EQ(destination.tables(), QStringList({"kept"}));
    }
}

// Ctrl-C in the middle of a password ends the program with 130. Echo, which the prompt turned off,
// must be back on, and the keys typed so far must never be drawn.
TEST_F(CliTerminal, CtrlCAtThePasswordPromptLeavesEchoOn) {
    PtyProcess cli({"test", "1", "--one", UriOf(source.profile())}, 80);
    ASSERT_TRUE(cli.waitFor("Password for ")) << cli.screen().toStdString();
    EXPECT_FALSE(cli.echoes());
    cli.type("half-typ\x03");
    EXPECT_EQ(cli.finish(), 130);
    EXPECT_TRUE(cli.echoes());
    EXPECT_FALSE(cli.screen().contains("half-typ"));
}
