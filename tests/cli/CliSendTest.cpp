/*
 * Tests the send command end to end between two scratch databases: profile #1 on the source and
 * profile #2 on the destination, set up by TwoDatabases, plus an empty table called other in the
 * source. Each test runs the built program and then queries the databases directly to see what was
 * created, kept or replaced. It also checks the per-table lines on standard error, the JSON report
 * on standard output when --json is given, and the exit code. Beyond plain copies, the tests cover
 * the overwrite answers, dry runs, one-off connections, interrupted and resumed copies, lost
 * connections, routines and events, slices under a new name, agreement with the window's
 * SendTables, and --sync.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include "CliProcess.h"
#include "ScriptedUser.h"
#include "TestServer.h"
#include "tables/MySQLTables.h"
#include "tables/SendTables.h"
#include "tables/TableList.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// The two databases, and a third, empty table in the source.
class CliSend : public TwoDatabases {
  protected:
    // other has no rows, so it shows up in --all sends and in table listings while adding nothing
    // to the row counts.
    CliSend() { source.exec("CREATE TABLE other (id INT)"); }
    // Sorted, so that comparisons do not depend on the order in which the server returns the
    // names.
    QStringList destinationTables() {
        QStringList t = destination.tables();
        t.sort();
        return t;
    }
    // "MySQL #2 (127.0.0.1:3306/db)", as failure lines name the destination.
    QString destinationLabel() const {
        return QStringLiteral("MySQL #2 (%1:%2/%3)")
            .arg(destination.profile().server, destination.profile().port, destination.name());
    }
    // A parse error fails the test but still returns an empty object, so the caller's later
    // lookups read default values instead of crashing.
    static QJsonObject Json(const CliRun& run) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
        return document.object();
    }
};

}  // namespace

TEST_F(CliSend, OverwriteNoSkipsTheExistingTableAndCopiesTheRest) {
    // Without a terminal nobody can answer the question: the table is skipped, named, and the
    // run does not pass for a success.
    const CliRun unanswered = RunCli({"send", "1", "kept", "fresh"});
    // Exit code 1: a table skipped for lack of an answer makes the run a failure, even though
    // fresh was copied.
    EXPECT_EQ(unanswered.exitCode, 1) << unanswered.err.toStdString();
    EXPECT_EQ(destinationTables(), QStringList({"fresh", "kept"}));
    EXPECT_EQ(destination.column("SELECT id FROM kept"), QStringList({"99"}));
    EXPECT_EQ(destination.column("SELECT id FROM fresh ORDER BY id"), QStringList({"10", "20"}));
    QStringList lines = unanswered.errLines();
    // Three lines: one per table, then the summary.
    ASSERT_EQ(lines.size(), 3) << unanswered.err.toStdString();
    // "kept" is listed after "fresh", so it is asked about first.
    EXPECT_EQ(lines[0],
              "kept: skipped: MySQL #2 has it and there is no terminal to ask (give --overwrite)");
    // startsWith, because the line goes on with byte and time figures that change from run to run.
    EXPECT_TRUE(lines[1].startsWith("fresh: copied to MySQL #2: 2 rows, "))
        << lines[1].toStdString();
    // The summary counts tables; its row total counts only the rows copied, here the 2 of fresh.
    EXPECT_TRUE(
        lines[2].startsWith("send to MySQL #2: 1 copied, 1 skipped, 0 failed, 0 not sent (2 rows"));
    EXPECT_TRUE(unanswered.out.isEmpty());

    // Skipped by the command line's own answer: done as asked.
    const CliRun answered = RunCli({"send", "1", "-n", "kept"});
    // -n is an explicit no, so the skip is the chosen outcome and the exit code is 0.
    EXPECT_EQ(answered.exitCode, 0) << answered.err.toStdString();
    EXPECT_EQ(answered.errLines().value(0),
              "kept: skipped: MySQL #2 has it and --overwrite said no");
    EXPECT_EQ(destination.column("SELECT id FROM kept"), QStringList({"99"}));
}

TEST_F(CliSend, OverwriteYesReplacesTheTable) {
    // --overwrite also takes its value as a separate word, and -y is its short form for yes, as
    // the last check shows.
    const CliRun run = RunCli({"send", "1", "--overwrite", "yes", "kept"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(destination.column("SELECT name FROM kept ORDER BY id"),
              QStringList({"one", "two", "three"}));
    const QStringList lines = run.errLines();
    ASSERT_EQ(lines.size(), 2) << run.err.toStdString();
    // The 3 source rows replace the destination's single old row.
    EXPECT_TRUE(lines[0].startsWith("kept: copied to MySQL #2: 3 rows, "));
    EXPECT_TRUE(lines[0].endsWith(", replacing its table"));
    EXPECT_TRUE(RunCli({"send", "1", "-y", "kept"}).err.contains("replacing its table"));
}

TEST_F(CliSend, OverwriteAskReadsTheAnswerFromStandardInput) {
    // The first answer, maybe, is neither y nor n, so the question is asked again and the second
    // answer, y, is taken; both prompts go to standard error.
    const CliRun run = RunCli({"send", "1", "--overwrite=ask", "kept"}, "maybe\ny\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(destination.column("SELECT id FROM kept ORDER BY id"), QStringList({"1", "2", "3"}));
    EXPECT_EQ(run.err.count("Would you like to overwrite kept? [y/n] "), 2);

    // The end of the input answers no.
    source.exec("UPDATE kept SET id = id + 10");
    // Unlike a send without --overwrite, --overwrite=ask reads standard input, so the end of input
    // counts as an answer and the exit code stays 0.
    const CliRun eof = RunCli({"send", "1", "--overwrite=ask", "kept"});
    EXPECT_EQ(eof.exitCode, 0);
    EXPECT_TRUE(eof.err.contains("kept: skipped: MySQL #2 has it and the answer was no"));
    EXPECT_EQ(destination.column("SELECT id FROM kept ORDER BY id"), QStringList({"1", "2", "3"}));
}

TEST_F(CliSend, AllTablesTheOtherWay) {
    destination.exec("CREATE TABLE extra (v VARCHAR(10))");
    destination.exec("INSERT INTO extra VALUES ('x'), (NULL)");
    // Side 2 is the source here: every table of profile #2 goes into profile #1, extra arrives
    // with its NULL row, and #1's own kept is left alone because of --overwrite=no.
    const CliRun run = RunCli({"send", "2", "--all", "--overwrite=no"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList tables = source.tables();
    tables.sort();
    EXPECT_EQ(tables, QStringList({"extra", "fresh", "kept", "other"}));
    EXPECT_EQ(source.column("SELECT v FROM extra ORDER BY v"), QStringList({"NULL", "x"}));
    EXPECT_EQ(source.column("SELECT id FROM kept ORDER BY id"), QStringList({"1", "2", "3"}));
    EXPECT_TRUE(run.err.contains("kept: skipped: MySQL #1 has it and --overwrite said no"));
}

TEST_F(CliSend, AnUnknownTableIsAUsageErrorAndNothingIsSent) {
    // The table names are all checked before anything is sent: fresh, named before the unknown
    // table, is not created either.
    const CliRun run = RunCli({"send", "1", "--overwrite=yes", "fresh", "nosuch", "kept"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("MySQL #1 has no table named \"nosuch\""));
    EXPECT_EQ(destinationTables(), QStringList({"kept"}));
    EXPECT_EQ(destination.column("SELECT id FROM kept"), QStringList({"99"}));
}

TEST_F(CliSend, ARejectedRowStopsTheWritingAndExitsOne) {
    // An account that may create tables in the destination but not insert into them; every
    // table of the send is named with its outcome.
    const QString user = "tm_noinsert_" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    source.exec(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY 'Other-pw-1'").arg(user));
    // The grant covers only the destination database and leaves out INSERT, so the account can
    // create and drop tables there but cannot fill them.
    source.exec(QStringLiteral("GRANT SELECT, CREATE, DROP ON `%1`.* TO '%2'@'%'")
                    .arg(destination.name(), user));
    ConnectionProfile limited = destination.profile();
    limited.user = user;
    limited.password = "Other-pw-1";
    StoreProfile(settings, Side::Two, limited);
    destination.exec("CREATE TABLE other (id INT)");
    source.exec("CREATE TABLE zeta (id INT)");   // listed last, so sent first; no rows to insert
    source.exec("CREATE TABLE alpha (id INT)");  // listed first, so sent last
    source.exec("INSERT INTO alpha VALUES (1)");

    // One table after another: the one after the refused table is never started.
    const CliRun run =
        RunCli({"send", "1", "-n", "--json", "--jobs=1", "alpha", "fresh", "other", "zeta"});
    // The account is dropped before the checks, so an ASSERT that returns early cannot leave it
    // behind.
    source.exec(QStringLiteral("DROP USER '%1'@'%'").arg(user));
    EXPECT_EQ(run.exitCode, 1);
    const QString label =
        QStringLiteral("MySQL #2 (%1:%2/%3)").arg(limited.server, limited.port, destination.name());
    const QStringList lines = run.errLines();
    // Five lines: the four tables in the order they were sent, then the summary.
    ASSERT_EQ(lines.size(), 5) << run.err.toStdString();
    EXPECT_TRUE(lines[0].startsWith("zeta: copied to MySQL #2: 0 rows, 0 B in "));
    EXPECT_EQ(lines[1], "other: skipped: MySQL #2 has it and --overwrite said no");
    EXPECT_TRUE(lines[2].startsWith("fresh: failed: " + label + ": INSERT command denied to user"))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith("(1142)"));
    // --jobs=1 sends one table at a time, so after fresh fails, alpha is reported as never
    // started.
    EXPECT_EQ(lines[3], "alpha: not sent: an earlier table failed");
    EXPECT_TRUE(
        lines[4].startsWith("send to MySQL #2: 1 copied, 1 skipped, 1 failed, 1 not sent (0 rows"));
    // fresh exists though it has no rows: its CREATE was allowed and its INSERT was refused.
    EXPECT_EQ(destinationTables(), QStringList({"fresh", "kept", "other", "zeta"}));

    const QJsonObject json = Json(run);
    EXPECT_EQ(json["exit_status"].toInt(), 1);
    const QJsonArray tables = json["tables"].toArray();
    ASSERT_EQ(tables.size(), 4);
    EXPECT_EQ(tables[0].toObject()["result"].toString(), "copied");
    // overwrite_option is the JSON reason for a skip decided by -n.
    EXPECT_EQ(tables[1].toObject()["reason"].toString(), "overwrite_option");
    EXPECT_EQ(tables[2].toObject()["error"].toObject()["number"].toInt(), 1142);
    EXPECT_EQ(tables[3].toObject()["result"].toString(), "not_sent");
}

TEST_F(CliSend, JsonTellsEachTablesRowsAsTheDatabaseHasThem) {
    // other gets 2500 rows, so the JSON row counts are checked against a real COUNT(*) for both a
    // small table and a larger one.
    source.exec("INSERT INTO other SELECT seq FROM seq_1_to_2500");
    const CliRun run = RunCli({"send", "1", "-y", "--json", "kept", "other"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject json = Json(run);
    EXPECT_EQ(json["source"].toObject()["side"].toInt(), 1);
    EXPECT_EQ(json["destination"].toObject()["server"].toString(),
              destinationLabel().section('(', 1).chopped(1));
    for (const QJsonValue& value : json["tables"].toArray()) {
        const QJsonObject table = value.toObject();
        EXPECT_EQ(table["result"].toString(), "copied");
        EXPECT_EQ(QString::number(table["rows"].toInteger()),
                  destination.scalar("SELECT COUNT(*) FROM " + table["table"].toString()));
        EXPECT_GT(table["bytes"].toInteger(), 0);
    }
    // Index 1 is kept, because other is sent before kept.
    EXPECT_TRUE(json["tables"].toArray()[1].toObject()["replaced"].toBool());  // kept
}

TEST_F(CliSend, ADryRunShowsThePlanAndChangesNothing) {
    // A fingerprint of the destination: its table names, the rows of kept, and a count taken
    // straight from information_schema, which would change if any table at all were created.
    const auto state = [this] {
        return destinationTables().join(',') + '|' +
               destination.column("SELECT CONCAT(id, name) FROM kept").join(',') + '|' +
               destination.scalar(
                   "SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                   "TABLE_SCHEMA = DATABASE()");
    };
    const QString before = state();
    const CliRun run = RunCli({"send", "1", "--dry-run", "-y", "kept", "fresh"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The dry run prints the plan as SQL comments followed by the CREATE statements on standard
    // output; INT appears as INT(11), as the server reports the column type.
    EXPECT_EQ(run.out,
              "-- kept: MySQL #2 has it: replaced by a copy built beside it (create, rows, "
              "check, put in place)\n"
              "CREATE TABLE `kept`(`id` INT(11),`name` VARCHAR(20));\n"
              "-- fresh: MySQL #2 does not have it: created, then every row copied (create, "
              "rows, check)\n"
              "CREATE TABLE `fresh`(`id` INT(11));\n");
    const QJsonObject json = Json(RunCli({"send", "1", "--dry-run", "--json", "kept"}));
    EXPECT_TRUE(json["dry_run"].toBool());
    // Without -y and with no terminal, kept is planned as a skip.
    EXPECT_EQ(json["tables"].toArray()[0].toObject()["action"].toString(), "skip");
    EXPECT_EQ(state(), before);
}

TEST_F(CliSend, OneOffConnectionsByUriAndSocketLeaveNoTraceOfThePassword) {
    TempSettings none;  // an empty settings folder: nothing is read from it or written to it
    const QString password = TestServerAddress().password;
    // Side #2 is reached through the server's socket file, with the database in the path and the
    // socket given as a query key.
    const QString socketUri =
        QStringLiteral("%1@localhost/%2?socket=%3")
            .arg(source.profile().user, destination.name(), TestServerAddress().socket);
    // --password-stdin reads one password line for each one-off side, so the input holds the
    // password twice.
    const CliRun run = RunCli({"--one", UriOf(source.profile()), "--two", socketUri,
                               "--password-stdin", "send", "1", "-y", "kept"},
                              (password + "\n" + password + "\n").toUtf8());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(destination.column("SELECT id FROM kept ORDER BY id"), QStringList({"1", "2", "3"}));

    // MYSQL_PWD, and the [client] group of an option file.
    const CliRun fromEnvironment =
        RunCli({"list", "2", "--two", socketUri}, {}, {{"MYSQL_PWD", password}});
    EXPECT_EQ(fromEnvironment.out, "kept\n") << fromEnvironment.err.toStdString();
    QTemporaryDir folder;
    QFile options(folder.filePath("my.cnf"));
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    // The user under [mysql] must not win over the one under [client], and the quotes around the
    // password are not part of it.
    options.write(("[mysql]\nuser=nobody\n[client]\nuser = " + source.profile().user +
                   "\npassword=\"" + password + "\"\n")
                      .toUtf8());
    options.close();
    const CliRun fromFile =
        RunCli({"--defaults-file", options.fileName(), "--one",
                QStringLiteral("%1:%2/%3")
                    .arg(source.profile().server, source.profile().port, source.name()),
                "test", "1"});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();

    // Without a password the server says no, and says so in one line.
    const CliRun without = RunCli({"--one", UriOf(source.profile()), "test", "1"});
    EXPECT_EQ(without.exitCode, 1);
    EXPECT_TRUE(without.err.contains("(using password: NO) (1045)")) << without.err.toStdString();
    // None of these runs created a settings file.
    EXPECT_FALSE(QFile::exists(none.filePath()));
}

// Stopped half-way through a confirmed overwrite by Ctrl-C, SIGTERM or a kill, a send leaves
// the old table unchanged; the next send replaces it and leaves no other table behind.
TEST_F(CliSend, AnOverwriteStoppedHalfWayLeavesTheOldTableAndTheNextSendCleansUp) {
    // 400000 rows of 90 characters each keep the copy running long enough for it to be caught
    // half-way.
    source.exec("CREATE TABLE big (id INT, v VARCHAR(100))");
    source.exec("INSERT INTO big SELECT seq, REPEAT('v', 90) FROM seq_1_to_400000");
    destination.exec("CREATE TABLE big (id INT, old VARCHAR(10))");
    destination.exec("INSERT INTO big VALUES (7, 'theirs')");
    // Any table or view whose name begins with #tablemill- counts as a side object left by a send.
    const QString sideTables = QStringLiteral(
        "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
        "TABLE_NAME LIKE '#tablemill-%'");
    for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
        QProcess process;
        // Two writers on a table thread of its own (--jobs): the parallel copy must stop as
        // cleanly as a single one.
        process.start(QStringLiteral(TABLEMILL_CLI_PATH),
                      {"send", "1", "--overwrite=yes", "--writers", "2", "--jobs", "2", "big"});
        ASSERT_TRUE(process.waitForStarted());
        process.closeWriteChannel();
        // Half-way: the copy exists beside the old table and rows are going in.
        bool copying = false;
        // Polls every 5 ms for up to 2000 rounds, about 10 s, and stops early if the program has
        // already exited.
        for (int i = 0; i < 2000 && !copying && process.state() == QProcess::Running; ++i) {
            QThread::msleep(5);
            copying = destination.scalar(sideTables) != QStringLiteral("0");
        }
        ASSERT_TRUE(copying) << "signal " << signal << ": "
                             << process.readAllStandardError().toStdString();
        // A further 150 ms lets rows go in before the signal arrives.
        QThread::msleep(150);
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(60'000));
        // Whatever the signal, the run must not report success; a kill shows up here as -1.
        EXPECT_NE(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, 0);
        // After each of the three signals, the old table still holds exactly its single row.
        EXPECT_EQ(destination.scalar("SELECT GROUP_CONCAT(id, old) FROM big"), "7theirs")
            << "signal " << signal;
    }
    // A view left under the old side name (a send killed as it replaced a view), and a view
    // that a table replaces: each side name goes by its own kind.
    const QByteArray digest = QCryptographicHash::hash("big", QCryptographicHash::Sha1).toHex();
    destination.exec(QStringLiteral("CREATE VIEW `#tablemill-old-%1` AS SELECT 1 AS x")
                         .arg(QString::fromLatin1(digest.left(16))));
    destination.exec("CREATE VIEW shown AS SELECT 1 AS x");
    source.exec("CREATE TABLE shown (id INT)");
    source.exec("INSERT INTO shown VALUES (5)");
    const CliRun again =
        RunCli({"send", "1", "--overwrite=yes", "--writers=2", "--jobs=1", "big", "shown"});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(destination.scalar("SELECT COUNT(*) FROM big"), "400000");
    // information_schema.TABLES lists views as well, so this count of zero also covers the stale
    // view.
    EXPECT_EQ(destination.scalar(sideTables), "0");
    // TABLE_TYPE reads BASE TABLE for a table and VIEW for a view, so this one value checks both
    // the kind of object and its row.
    EXPECT_EQ(destination.scalar("SELECT CONCAT(TABLE_TYPE, ':', (SELECT id FROM shown)) FROM "
                                 "information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                                 "TABLE_NAME = 'shown'"),
              "BASE TABLE:5");
    EXPECT_EQ(destinationTables(), QStringList({"big", "kept", "shown"}));
}

TEST_F(CliSend, AKilledOverwriteIsCarriedOnByTheNextSendWhichChecksWhatWasKept) {
    source.exec("CREATE TABLE orders (id INT PRIMARY KEY, v VARCHAR(120), w DOUBLE)");
    source.exec(
        "INSERT INTO orders SELECT seq, CONCAT(REPEAT('v', 100), seq), seq / 7 FROM "
        "seq_1_to_300000");
    destination.exec("CREATE TABLE orders (id INT)");
    destination.exec("INSERT INTO orders VALUES (7)");
    // Waits until the #tablemill-new- copy exists and holds committed rows, then kills the send
    // outright and checks that the destination's orders still holds only its old row. The copy's
    // name is looked up once, and after that only its count is polled.
    const auto killHalfWay = [&] {
        QProcess process;
        process.start(QStringLiteral(TABLEMILL_CLI_PATH), {"send", "1", "-y", "orders"});
        EXPECT_TRUE(process.waitForStarted());
        // Once some of the copy is committed beside the old table.
        QString copy;
        qint64 committed = 0;
        // Up to 4000 rounds of 5 ms, about 20 s.
        for (int i = 0; i < 4000 && committed == 0 && process.state() == QProcess::Running; ++i) {
            QThread::msleep(5);
            if (copy.isEmpty()) {
                copy = destination.scalar(
                    "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                    "DATABASE() AND TABLE_NAME LIKE '#tablemill-new-%'");
            } else {
                committed =
                    destination.scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(copy))
                        .toLongLong();
            }
        }
        EXPECT_GT(committed, 0);
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(60'000);
        EXPECT_EQ(destination.scalar("SELECT GROUP_CONCAT(id) FROM orders"), "7");
    };
    killHalfWay();
    // The source moves on meanwhile: the kept rows are checked, not trusted.
    source.exec("UPDATE orders SET v = 'changed' WHERE id = 3");
    source.exec("DELETE FROM orders WHERE id = 5");
    source.exec("INSERT INTO orders VALUES (-1, 'new', 0.5)");
    // The dry run already states that it would resume the copy left behind rather than start over.
    const CliRun planned = RunCli({"send", "1", "--dry-run", "-y", "orders"});
    EXPECT_TRUE(planned.out.contains("(resume, check, put in place)")) << planned.out.toStdString();
    const CliRun resumed = RunCli({"send", "1", "-y", "orders"});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
    const QRegularExpressionMatch kept =
        QRegularExpression("carrying on the copy an earlier send left \\((\\d+) rows of it kept\\)")
            .match(resumed.err);
    ASSERT_TRUE(kept.hasMatch()) << resumed.err.toStdString();
    EXPECT_GT(kept.captured(1).toLongLong(), 0);
    EXPECT_LT(kept.captured(1).toLongLong(), 300000);
    // HEX compares the bytes of the text and the double, so a value that changed but still
    // compares equal would still show.
    const QString rows = "SELECT CONCAT_WS('|', id, HEX(v), HEX(w)) FROM orders ORDER BY id";
    // Equal columns prove that the update of id 3, the delete of id 5 and the new id -1 all
    // reached the destination despite the resumed copy.
    EXPECT_EQ(destination.column(rows), source.column(rows));
    const QString sideTables = QStringLiteral(
        "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
        "TABLE_NAME LIKE '#tablemill-%'");
    EXPECT_EQ(destination.scalar(sideTables), "0");

    // --fresh starts over.
    destination.exec("DROP TABLE orders");
    destination.exec("CREATE TABLE orders (id INT)");
    destination.exec("INSERT INTO orders VALUES (7)");
    killHalfWay();
    const CliRun fresh = RunCli({"send", "1", "-y", "--fresh", "orders"});
    EXPECT_EQ(fresh.exitCode, 0) << fresh.err.toStdString();
    // --fresh discards the copy left by the kill, so no resume message appears.
    EXPECT_FALSE(fresh.err.contains("carrying on")) << fresh.err.toStdString();
    EXPECT_EQ(destination.column(rows), source.column(rows));
    EXPECT_EQ(destination.scalar(sideTables), "0");
}

TEST_F(CliSend, ALineThatDropsHalfWayToEitherServerIsCarriedOnByItself) {
    source.exec("CREATE TABLE orders (id INT PRIMARY KEY, v VARCHAR(120), w DOUBLE)");
    source.exec(
        "INSERT INTO orders SELECT seq, CONCAT(REPEAT('v', 100), seq), seq / 7 FROM "
        "seq_1_to_300000");
    const QString rows = "SELECT CONCAT_WS('|', id, HEX(v), HEX(w)) FROM %1 ORDER BY id";
    for (const Side side : {Side::Two, Side::One}) {
        // A line that breaks once, a third of the way through the rows.
        QProcess relay;
        ConnectionProfile through = side == Side::One ? source.profile() : destination.profile();
        // The relay forwards traffic to the server and breaks the line once, at the point set by
        // --drop-after. The second word of its first output line is the port it listens on.
        relay.start("python3", {QStringLiteral(TABLEMILL_SOURCE_DIR "/bench/relay"), through.server,
                                through.port, "--drop-after", "12000000"});
        ASSERT_TRUE(relay.waitForReadyRead(10'000));
        // Only the chosen side's profile goes through the relay: Side::One breaks the source
        // connection, Side::Two the destination connection.
        through.port = QString::fromUtf8(relay.readLine()).split(' ').value(1).trimmed();
        StoreProfile(settings, side, through);
        const QString target = side == Side::One ? "from_one" : "to_two";
        // --as gives each pass a table of its own name at the destination, so the second pass does
        // not meet the first pass's table.
        const CliRun sent = RunCli({"send", "1", "orders", "--as", target});
        relay.kill();
        relay.waitForFinished();
        // The direct profile is put back at once, so the next pass breaks only its own side.
        StoreProfile(settings, side, side == Side::One ? source.profile() : destination.profile());
        EXPECT_EQ(sent.exitCode, 0) << sent.err.toStdString();
        EXPECT_TRUE(sent.err.contains(QStringLiteral("orders: the connection to MySQL #%1 was lost")
                                          .arg(side == Side::One ? 1 : 2)))
            << sent.err.toStdString();
        // The summary differs by side: a lost source connection also reports that the rows were
        // read in two moments.
        EXPECT_TRUE(sent.err.contains(side == Side::One ? "carried on after 1 lost connection "
                                                          "(read in two moments"
                                                        : "carried on after 1 lost connection\n"))
            << sent.err.toStdString();
        EXPECT_EQ(destination.column(rows.arg(target)), source.column(rows.arg("orders")));
    }
}

TEST_F(CliSend, RoutinesAndEventsComeOnRequestAndAreReplacedOnlyAsTheOverwriteAnswerSays) {
    source.exec("CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC RETURN x * 2");
    source.exec("CREATE EVENT job ON SCHEDULE EVERY 1 DAY DO DELETE FROM other");
    // Routines and events are sent only when --routines and --events ask for them; other is the
    // table sent along with them.
    const QStringList send = {"send",   "1",    "--structure=full", "--routines", "--events",
                              "--json", "other"};
    CliRun run = RunCli(send + QStringList{"-n"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.errLines().contains("function twice: created in MySQL #2"));
    EXPECT_TRUE(run.errLines().contains("event job: created in MySQL #2"));
    EXPECT_EQ(destination.scalar("SELECT twice(21)"), "42");
    // An event arrives disabled unless --events=enabled is given, as the later run shows.
    EXPECT_EQ(destination.scalar("SELECT STATUS FROM information_schema.EVENTS WHERE "
                                 "EVENT_SCHEMA = DATABASE()"),
              "DISABLED");

    // -n keeps what the destination has; --events=enabled with -y replaces it, running.
    destination.exec("DROP FUNCTION twice");
    destination.exec("CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC RETURN x");
    run = RunCli(send + QStringList{"-n"});
    // With -n, the destination's differing function is kept and still returns 21.
    EXPECT_TRUE(run.errLines().contains("function twice: skipped: MySQL #2 has it"));
    EXPECT_EQ(destination.scalar("SELECT twice(21)"), "21");
    run = RunCli({"send", "1", "--structure=full", "--routines", "--events=enabled", "-y", "--json",
                  "other"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(destination.scalar("SELECT twice(21)"), "42");
    EXPECT_EQ(destination.scalar("SELECT STATUS FROM information_schema.EVENTS WHERE "
                                 "EVENT_SCHEMA = DATABASE()"),
              "ENABLED");
    const QJsonArray objects = Json(run)["objects"].toArray();
    // objects holds the function and the event, with the function first.
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(objects[0].toObject()["kind"].toString(), "function");
    EXPECT_TRUE(objects[0].toObject()["replaced"].toBool());
    // later is not an accepted value of --events, so it is a usage error.
    EXPECT_EQ(RunCli({"send", "1", "--events=later", "other"}).exitCode, 2);
}

TEST_F(CliSend, ASliceArrivesUnderItsNewNameWithItsKeysAndLeavesBothOrdersAlone) {
    source.exec(
        "CREATE TABLE orders (id INT PRIMARY KEY, placed DATE NOT NULL, note VARCHAR(20) "
        "COLLATE latin1_bin, amount DOUBLE, KEY by_placed (placed))");
    source.exec(
        "INSERT INTO orders VALUES (1, '2025-12-31', 'old ', 0.1), (2, '2026-01-01', "
        "'Caf\xc3\xa9', "
        "-0e0), (3, '2026-03-04', NULL, 1e308), (4, '2026-07-08', '', NULL)");
    // The trigger is copied too; since the rows at the destination still match the source, it did
    // not rewrite the notes as the rows were written.
    source.exec("CREATE TRIGGER stamp BEFORE INSERT ON orders FOR EACH ROW SET NEW.note = 'x'");
    destination.exec("CREATE TABLE orders (id INT)");
    destination.exec("INSERT INTO orders VALUES (42)");
    const QString rows = "SELECT HEX(id), HEX(placed), HEX(note), HEX(amount) FROM %1 ORDER BY id";
    // The source rows are saved as hex before the send, to show afterwards that the source was
    // left unchanged.
    const QString sourceBefore = source.column(rows.arg("orders")).join('|');
    const QStringList slice = {"--as", "orders_2026", "--where", "placed >= '2026-01-01'"};

    const CliRun sent =
        RunCli(QStringList{"send", "1", "-y", "orders", "--structure=full"} + slice);
    EXPECT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    // Only the three rows that meet the --where condition are copied.
    EXPECT_TRUE(
        sent.errLines().value(0).startsWith("orders: copied to MySQL #2 as orders_2026: 3 "
                                            "rows"))
        << sent.err.toStdString();
    EXPECT_EQ(destination.column(rows.arg("orders_2026")),
              source.column("SELECT HEX(id), HEX(placed), HEX(note), HEX(amount) FROM orders "
                            "WHERE placed >= '2026-01-01' ORDER BY id"));
    // Both keys arrive under the new table name.
    EXPECT_EQ(destination.scalar("SELECT GROUP_CONCAT(DISTINCT INDEX_NAME ORDER BY INDEX_NAME) "
                                 "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                                 "DATABASE() AND TABLE_NAME = 'orders_2026'"),
              "by_placed,PRIMARY");
    // The copied trigger is attached to the new table name.
    EXPECT_EQ(destination.scalar("SELECT EVENT_OBJECT_TABLE FROM information_schema.TRIGGERS "
                                 "WHERE TRIGGER_SCHEMA = DATABASE()"),
              "orders_2026");
    // The destination's own orders table, holding 42, is untouched.
    EXPECT_EQ(destination.column("SELECT id FROM orders"), QStringList({"42"}));
    EXPECT_EQ(source.column(rows.arg("orders")).join('|'), sourceBefore);

    // -n keeps the existing copy; an empty slice is a table without rows; a condition the
    // source refuses names the server's reason and creates nothing.
    const CliRun kept = RunCli(QStringList{"send", "1", "-n", "orders"} + slice);
    EXPECT_EQ(kept.exitCode, 0) << kept.err.toStdString();
    EXPECT_EQ(kept.errLines().value(0), "orders: skipped: MySQL #2 has it and --overwrite said no");
    const CliRun empty =
        RunCli({"send", "1", "orders", "--as", "orders_none", "--where", "placed > '2030-01-01'"});
    EXPECT_EQ(empty.exitCode, 0) << empty.err.toStdString();
    EXPECT_EQ(destination.scalar("SELECT COUNT(*) FROM orders_none"), "0");
    const CliRun refused =
        RunCli({"send", "1", "orders", "--as", "orders_bad", "--where", "no_such_column = 1"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("Unknown column 'no_such_column'"))
        << refused.err.toStdString();
    EXPECT_FALSE(destinationTables().contains("orders_bad"));
    // --as names a single target, so giving it with two tables is a usage error.
    const CliRun twoTables = RunCli({"send", "1", "orders", "kept", "--as", "x"});
    EXPECT_EQ(twoTables.exitCode, 2);
    // The dry run plans the slice under its new name and says which rows.
    const CliRun dry = RunCli(QStringList{"send", "1", "--dry-run", "-y", "orders"} + slice);
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    // The plan line names the table, its new name and the condition, and the CREATE statement that
    // follows uses the new name.
    EXPECT_TRUE(
        dry.out.startsWith("-- orders as orders_2026: MySQL #2 has it: replaced by a copy "
                           "built beside it (create, rows, check, put in place), rows "
                           "where placed >= '2026-01-01'\nCREATE TABLE `orders_2026`("))
        << dry.out.toStdString();
    const QJsonObject planned =
        Json(RunCli(QStringList{"send", "1", "--dry-run", "--json", "orders"} + slice))["tables"]
            .toArray()[0]
            .toObject();
    EXPECT_EQ(planned["as"].toString(), "orders_2026");
    EXPECT_EQ(planned["where"].toString(), "placed >= '2026-01-01'");
}

TEST_F(CliSend, TheWindowAndTheCommandLineMakeOneReportOfOneRequest) {
    // With an empty sql_mode the server accepts the bad value, and sending that row later draws
    // the data-truncation error that both runs expect.
    source.exec("CREATE TABLE broken (e ENUM('a','b'))");
    source.exec("INSERT INTO broken VALUES ('a'), ('b')");
    source.exec("SET SESSION sql_mode = ''");
    source.exec("UPDATE broken SET e = 'no such member' WHERE e = 'b'");
    // Brings the destination back to the fixture's state between the window run and the
    // command-line run.
    const auto reset = [this] {
        destination.exec("DROP TABLE IF EXISTS fresh, broken, kept");
        destination.exec("CREATE TABLE kept (id INT, name VARCHAR(20))");
        destination.exec("INSERT INTO kept VALUES (99, 'old')");
    };
    // The window: the three tables selected, Yes to the question, the refusal in its box.
    FixedProfiles profiles{source.profile(), destination.profile()};
    TableList list1;
    TableList list2;
    ScriptedUser user;
    AddTablesToMySQLList(user, list1, source.connectionString());
    AddTablesToMySQLList(user, list2, destination.connectionString());
    for (int i = 0; i < list1.count(); ++i)
        list1.setSelected(i, QStringList({"broken", "fresh", "kept"}).contains(list1.text(i)));
    list1.setCurrentIndex(0);
    user.expectOverwrite("kept", Answer::Yes);
    user.expectRuntimeError("Data truncated");
    const SendReport window = SendTables(user, profiles, list1, list2, Side::One);
    reset();
    const CliRun cli = RunCli({"send", "1", "-y", "--json", "kept", "fresh", "broken"});
    EXPECT_EQ(cli.exitCode, 1) << cli.err.toStdString();
    const QJsonArray tables = Json(cli)["tables"].toArray();
    // Both reports must list the same tables in the same order; the fields are then compared one
    // by one.
    ASSERT_EQ(static_cast<size_t>(tables.size()), window.tables.size());
    // Indexed by TableResult's numeric value, so these strings must stay in the enum's order.
    const QStringList results = {"copied", "skipped", "not_sent", "failed"};
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const QJsonObject line = tables[i].toObject();
        const TableOutcome& outcome = window.tables[static_cast<size_t>(i)];
        const std::string name = outcome.table.toStdString();
        EXPECT_EQ(line["table"].toString(), outcome.table);
        EXPECT_EQ(line["result"].toString(), results[static_cast<int>(outcome.result)]) << name;
        EXPECT_EQ(line["rows"].toInteger(), outcome.rows) << name;
        EXPECT_EQ(line["bytes"].toInteger(), outcome.bytes) << name;
        EXPECT_EQ(line["replaced"].toBool(), outcome.replaced) << name;
        // A table without an error has no error object, which reads as 0.
        EXPECT_EQ(line["error"].toObject()["number"].toInt(),
                  static_cast<int>(outcome.failure.number))
            << name;
    }
    // The last table is the failed one, matching the exit code 1 of the command-line run.
    EXPECT_EQ(window.tables.back().result, TableResult::Failed);
}

TEST_F(CliSend, ASyncWritesOnlyTheRowsThatDifferUntilEveryByteIsTheSource) {
    // Values that only their bytes tell apart, and a copy that changed on its own side too.
    const char* columns =
        "(id INT PRIMARY KEY, s VARCHAR(20) COLLATE latin1_swedish_ci, j VARCHAR(4) CHARACTER "
        "SET cp932, f DOUBLE, n VARCHAR(5), ts TIMESTAMP NULL)";
    source.exec(QStringLiteral("CREATE TABLE shop %1").arg(columns));
    source.exec(
        "INSERT INTO shop SELECT seq, CONCAT('v', seq), 'a', seq / 3, '', '2026-03-29 "
        "01:30:00' FROM seq_1_to_3000");
    destination.exec(QStringLiteral("CREATE TABLE shop %1").arg(columns));
    // The destination starts as an exact copy; both sides are then changed below.
    destination.exec(QStringLiteral("INSERT INTO shop SELECT * FROM `%1`.shop").arg(source.name()));
    // The cascading foreign key would delete shop_note's rows if shop rows 10 or 11 were deleted
    // and inserted again, and both of those rows change below.
    destination.exec(
        "CREATE TABLE shop_note (id INT, FOREIGN KEY (id) REFERENCES shop (id) ON "
        "DELETE CASCADE) ENGINE=InnoDB");
    destination.exec("INSERT INTO shop_note VALUES (10), (11)");
    source.exec("UPDATE shop SET s = 'v10 ' WHERE id = 10");  // a trailing space
    source.exec("UPDATE shop SET s = 'V11' WHERE id = 11");   // case
    source.exec("UPDATE shop SET j = 0x8790 WHERE id = 12");  // cp932's twin of 0x81E0
    destination.exec("UPDATE shop SET j = 0x81E0 WHERE id = 12");
    source.exec("UPDATE shop SET f = 0.10000000000000002 WHERE id = 13");  // one bit
    destination.exec("UPDATE shop SET f = 0.1 WHERE id = 13");
    source.exec("UPDATE shop SET n = NULL WHERE id = 14");  // NULL apart from ''
    source.exec("UPDATE shop SET ts = '2026-03-29 01:30:01' WHERE id = 15");
    // Ten rows deleted here, plus id 5000 that exists only at the destination, make 11 deletions.
    source.exec("DELETE FROM shop WHERE id BETWEEN 100 AND 109");
    source.exec("INSERT INTO shop (id, s) VALUES (-7, 'below'), (900000, 'far above')");
    destination.exec("INSERT INTO shop (id, s) VALUES (5000, 'only here')");
    destination.exec("UPDATE shop SET s = 'changed there' WHERE id = 2000");
    source.exec("CREATE TABLE bare (x INT)");
    source.exec("INSERT INTO bare VALUES (1), (1)");
    destination.exec("CREATE TABLE bare (x INT)");

    const QJsonArray planned =
        Json(RunCli({"send", "1", "--sync", "--dry-run", "--json", "-y", "shop", "bare"}))["tables"]
            .toArray();
    const QJsonObject counts = planned[0].toObject()["changes"].toObject();
    // Worked out: -7 and 900000 are inserted; ids 10 to 15 and 2000 are updated; ids 100 to 109
    // and 5000 are deleted; 3001 - 11 - 7 = 2983 of the destination's rows stay unchanged.
    EXPECT_EQ(QJsonDocument(counts).toJson(QJsonDocument::Compact).toStdString(),
              R"({"deleted":11,"inserted":2,"unchanged":2983,"updated":7})");
    // bare has no primary key, so it is copied whole and both of its identical rows arrive.
    EXPECT_TRUE(planned[1].toObject()["copied_whole_because"].toString().contains("no primary"));

    const CliRun synced = RunCli({"send", "1", "--sync", "--json", "-y", "shop", "bare"});
    EXPECT_EQ(synced.exitCode, 0) << synced.err.toStdString();
    const QJsonArray tables = Json(synced)["tables"].toArray();
    EXPECT_EQ(tables[0].toObject()["synced"].toObject(), counts);
    // rows counts the rows written: 2 inserted plus 7 updated make 9, and deletions are not
    // counted.
    EXPECT_EQ(tables[0].toObject()["rows"].toInt(), 9);
    EXPECT_EQ(tables[1].toObject()["rows"].toInt(), 2);
    const QString rows =
        "SELECT CONCAT_WS('|', id, HEX(s), HEX(j), HEX(f), IFNULL(HEX(n), 'null'), "
        "UNIX_TIMESTAMP(ts)) FROM %1 ORDER BY id";
    EXPECT_EQ(destination.column(rows.arg("shop")), source.column(rows.arg("shop")));
    EXPECT_EQ(destination.scalar("SELECT COUNT(*) FROM bare"), "2");
    // Rows written again are not deleted as far as the tables pointing at them can tell.
    EXPECT_EQ(destination.scalar("SELECT COUNT(*) FROM shop_note"), "2");

    const CliRun again = RunCli({"send", "1", "--sync", "-y", "shop"});
    // A second sync finds nothing to do: the destination now holds the source's 3000 - 10 + 2 =
    // 2992 rows.
    EXPECT_TRUE(again.errLines().value(0).startsWith(
        "shop: synced with MySQL #2: 0 inserted, 0 updated, 0 deleted, 2992 unchanged"))
        << again.err.toStdString();

    // A key of two columns, one of them text found by its bytes; and keys at BIGINT's ends,
    // whose ranges the server cuts in DECIMAL.
    for (const char* table : {"pairs", "wide"}) {
        const bool pairs = QLatin1String(table) == QLatin1String("pairs");
        const QString shape =
            pairs ? "(id INT NOT NULL, code VARCHAR(8) COLLATE utf8mb4_general_ci NOT NULL, v INT, "
                    "PRIMARY KEY (id, code))"
                  : "(id BIGINT UNSIGNED PRIMARY KEY, v INT)";
        for (ScratchDatabase* side : {&source, &destination})
            side->exec(QStringLiteral("CREATE TABLE %1 %2").arg(table, shape));
        const QString values =
            pairs ? "(1, 'a', 1), (1, 'b', 2), (2, 'a', 3), (3, 'x', 4)"
                  : "(0, 1), (5, 2), (18446744073709551615, 3), (9223372036854775808, 4)";
        for (ScratchDatabase* side : {&source, &destination})
            side->exec(QStringLiteral("INSERT INTO %1 VALUES %2").arg(table, values));
        // Changing a to A makes a different key by its bytes, though the general collation would
        // treat them as equal. With id 3 gone from the source and (7, 'z') only at the
        // destination, this yields 1 inserted and 3 deleted.
        source.exec(pairs ? "UPDATE pairs SET code = 'A' WHERE id = 1 AND code = 'a'"
                          : "UPDATE wide SET v = 9 WHERE id = 18446744073709551615");
        source.exec(pairs ? "DELETE FROM pairs WHERE id = 3"
                          : "DELETE FROM wide WHERE id = 9223372036854775808");
        // For wide: the value at the maximum key changes (1 updated), and the key deleted from the
        // source plus the extra key at the destination make 2 deletions.
        destination.exec(pairs ? "INSERT INTO pairs VALUES (7, 'z', 5)"
                               : "INSERT INTO wide VALUES (18446744073709551614, 5)");
        const CliRun run = RunCli({"send", "1", "--sync", "-y", table});
        EXPECT_TRUE(run.errLines().value(0).contains(pairs ? "1 inserted, 0 updated, 3 deleted"
                                                           : "0 inserted, 1 updated, 2 deleted"))
            << run.err.toStdString();
        // Ordered by the bytes of id and then by code, so both sides list their rows in the same
        // order whatever the collation.
        const QString all = QStringLiteral(
                                "SELECT CONCAT_WS('|', HEX(id), %1 v) FROM %2 ORDER BY "
                                "CAST(id AS BINARY)%3")
                                .arg(pairs ? "HEX(code)," : "", table, pairs ? ", HEX(code)" : "");
        EXPECT_EQ(destination.column(all), source.column(all)) << table;
    }
}
