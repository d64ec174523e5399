// Sends between two servers set up the way real servers often are, all at once: other time
// zones with daylight saving, latin1 defaults, a server that ignores the character set of the
// handshake, a permissive sql_mode full of flags that respell values, old TIMESTAMP defaults,
// a global row limit. Every value must arrive as it left, or the send must say why not.
#include <gtest/gtest.h>

#include <QStringList>
#include <QThread>
#include <utility>

#include "AnswerAllUser.h"
#include "FaultBed.h"
#include "PrivateServer.h"
#include "ScriptedUser.h"
#include "tables/SendTables.h"
#include "tables/TableList.h"
#include "transfer/RowCopy.h"
#include "transfer/SchemaCopy.h"

namespace tablemill::test {
namespace {

// The two servers live for the whole suite with the settings below, and each test gets new
// databases on them.
class HostileServers : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Both servers default to latin1 and ignore the character set a client asks for in its
        // handshake.
        const QStringList common{QStringLiteral("--character-set-server=latin1"),
                                 QStringLiteral("--collation-server=latin1_swedish_ci"),
                                 QStringLiteral("--skip-character-set-client-handshake")};
        source_ = new PrivateServer(QStringLiteral("America/New_York"),
                                    common + QStringList{QStringLiteral("--sql-mode=")});
        // With explicit_defaults_for_timestamp OFF, the first TIMESTAMP column declared without
        // NULL gets automatic current-time defaults, and NULL stored into such a column becomes
        // the current time. Nullable TIMESTAMP columns must therefore be created with NULL stated.
        destination_ = new PrivateServer(
            QStringLiteral("Europe/Berlin"),
            common + QStringList{QStringLiteral("--explicit-defaults-for-timestamp=OFF"),
                                 QStringLiteral("--sql-mode=EMPTY_STRING_IS_NULL,"
                                                "NO_BACKSLASH_ESCAPES,ORACLE,NO_ZERO_DATE")});
        // Global settings apply only to sessions opened after them, so they are set here, before
        // any test opens its sessions.
        DatabaseSession admin;
        admin.open(source_->connectionString(QString()));
        // Every SELECT of a new source session is limited to 1000 rows. The 5000-row table further
        // down checks that the send reads past this limit.
        admin.execute(QStringLiteral("SET GLOBAL sql_select_limit = 1000"));
        admin.execute(QStringLiteral("SET GLOBAL max_statement_time = 30"));
        // A session of a send that waits on the other side must outlive a short idle limit.
        for (PrivateServer* server : {source_, destination_}) {
            DatabaseSession idle;
            idle.open(server->connectionString(QString()));
            // Sets a two-second idle limit; the first test idles for 2.5 seconds to exceed it.
            idle.execute(QStringLiteral("SET GLOBAL wait_timeout = 2"));
        }
    }
    static void TearDownTestSuite() {
        delete source_;
        delete destination_;
    }

    void SetUp() override {
        // The servers outlive each test, so a static counter gives every test new database names:
        // src1 and dst1, then src2 and dst2, and so on.
        static int serial = 0;
        ++serial;
        one_ = std::make_unique<PrivateDatabase>(*source_, QStringLiteral("src%1").arg(serial),
                                                 QStringLiteral("latin1"));
        // utf8mb3 holds neither emoji nor 40,000 two-byte é in a TEXT: columns must say what
        // they need.
        two_ = std::make_unique<PrivateDatabase>(*destination_, QStringLiteral("dst%1").arg(serial),
                                                 QStringLiteral("utf8mb3"));
        PinTestSession(one_->session());
        PinTestSession(two_->session());
    }

    SendReport send(const QStringList& tables, AnswerAllUser& user) {
        return send(tables, user, two_->profile());
    }
    SendReport send(const QStringList& tables, AnswerAllUser& user,
                    const ConnectionProfile& destination) {
        // The destination list is read through two_'s own connection string even when
        // `destination` is another account, so only the send itself uses that account.
        FixedProfiles profiles(one_->profile(), destination);
        TableList list1;
        TableList list2;
        ListAndSelect(list1, one_->connectionString(), tables);
        ListAndSelect(list2, two_->connectionString(), {});
        return SendTables(user, profiles, list1, list2, Side::One);
    }

    // Every row of `table`, as `expressions` render it, on one side.
    static QStringList Rows(PrivateDatabase& db, const QString& table, const QString& expressions) {
        // CONCAT_WS skips NULL arguments, so CONCAT_WS('|', 1, NULL, 3) gives 1|3. Callers
        // therefore wrap nullable columns in COALESCE to keep every position, and a row whose
        // whole result is NULL is written as NULL.
        QStringList rows;
        RowSet set =
            db.session().query(QStringLiteral("SELECT CONCAT_WS('|', %1) FROM `%2` ORDER BY id")
                                   .arg(expressions, table),
                               ResultMode::Buffered);
        for (; !set.eof(); set.moveNext())
            rows.append(set.field(0).isNull() ? QStringLiteral("NULL") : set.field(0).text());
        return rows;
    }

    // The source must return exactly `rows` rows, so a row limit on the reading session fails here
    // rather than letting two short lists compare as equal.
    void expectSame(const QString& table, const QString& expressions, int rows) {
        const QStringList sent = Rows(*one_, table, expressions);
        EXPECT_EQ(sent.size(), rows);
        EXPECT_EQ(Rows(*two_, table, expressions), sent) << table.toStdString();
    }

    static PrivateServer* source_;
    static PrivateServer* destination_;
    std::unique_ptr<PrivateDatabase> one_;
    std::unique_ptr<PrivateDatabase> two_;
};

PrivateServer* HostileServers::source_ = nullptr;
PrivateServer* HostileServers::destination_ = nullptr;

// TIMESTAMP instants are compared by their UNIX_TIMESTAMP, so the two servers' different time
// zones cannot hide a shift; DATETIME and DATE values are compared by their text.
TEST_F(HostileServers, InstantsArriveUnshiftedAndUnfoldedAndNullTimestampsStayNull) {
    one_->exec(
        QStringLiteral("CREATE TABLE tz (id INT, ts TIMESTAMP NULL, later TIMESTAMP NULL, "
                       "dt DATETIME(6), d DATE)"));
    // 05:30 and 06:30 UTC are both 01:30 in New York on the night the clocks go back.
    one_->exec(QStringLiteral(
        "INSERT INTO tz VALUES (1, '2024-11-03 05:30:00', NULL, '2024-11-03 01:30:00.5', "
        "'2024-11-03'), (2, '2024-11-03 06:30:00', '2024-03-31 01:30:00', NULL, NULL), "
        "(3, NULL, '2038-01-19 03:14:07', '1000-01-01 00:00:00', '9999-12-31')"));
    AnswerAllUser user;
    // Both sessions of the send sit idle longer than the servers' wait_timeout here.
    bool slept = false;
    // std::exchange sets slept and returns its old value, so only the first call sleeps. Its 2500
    // ms pass the 2-second wait_timeout set for the suite.
    user.onProcessEvents([&] {
        if (!std::exchange(slept, true)) QThread::msleep(2500);
    });
    const SendReport report = send({QStringLiteral("tz")}, user);
    // No text at all may reach the user, neither an error nor a prompt.
    EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join('\n').toStdString();
    ASSERT_EQ(report.tables.size(), 1u);
    EXPECT_EQ(report.tables[0].result, TableResult::Copied);
    // '2038-01-19 03:14:07' UTC is 2,147,483,647 seconds after the epoch, the last second a
    // TIMESTAMP column can hold.
    expectSame(QStringLiteral("tz"),
               QStringLiteral("id, COALESCE(UNIX_TIMESTAMP(ts), 'null'), "
                              "COALESCE(UNIX_TIMESTAMP(later), 'null'), COALESCE(dt, 'null'), "
                              "COALESCE(d, 'null')"),
               3);
}

// Each column's HEX and COLLATION must match on both sides, so both a respelled byte and a changed
// character set fail.
TEST_F(HostileServers, TextKeepsItsCharacterSetCollationAndEveryByte) {
    one_->exec(QStringLiteral(
        "CREATE TABLE cs (id INT, l TEXT, u VARCHAR(40) CHARACTER SET utf8mb4, "
        "e ENUM('a','A') CHARACTER SET utf8mb4 COLLATE utf8mb4_bin, "
        "s SET('x','X') CHARACTER SET latin1 COLLATE latin1_bin, c CHAR(3) CHARACTER SET ascii)"));
    // In latin1, 40,000 é take 40,000 bytes, within TEXT's 65,535. In the destination's utf8mb3
    // default they would take 80,000, so l must keep latin1.
    one_->exec(
        QStringLiteral("INSERT INTO cs VALUES (1, REPEAT('é', 40000), '😀 ü ß 中', 'A', "
                       "'X', 'ab'), (2, 'Ærø', 'a', 'a', 'x,X', '')"));
    AnswerAllUser user;
    const SendReport report = send({QStringLiteral("cs")}, user);
    EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join('\n').toStdString();
    EXPECT_EQ(report.tables.at(0).result, TableResult::Copied);
    expectSame(QStringLiteral("cs"),
               QStringLiteral("id, HEX(l), COLLATION(l), HEX(u), COLLATION(u), HEX(e), "
                              "COLLATION(e), HEX(s), HEX(c), COLLATION(c)"),
               2);
}

// The destination's sql_mode turns empty strings into NULL, reads backslashes literally, treats
// DATE as DATETIME under ORACLE and refuses zero dates. Each row below meets one of these.
TEST_F(HostileServers, EmptyTextsBackslashesDatesAndZeroDatesSurviveTheDestinationsModes) {
    // Under this mode the source accepts February 30 and zero dates and still reads backslashes as
    // escapes, so the C++ 'x\\\\y' is stored as x\y with one backslash.
    one_->exec(QStringLiteral("SET SESSION sql_mode = 'ALLOW_INVALID_DATES'"));
    one_->exec(
        QStringLiteral("CREATE TABLE m (id INT, s VARCHAR(10), e ENUM('x\\\\y', 'z'), "
                       "d DATE, dt DATETIME, n INT)"));
    one_->exec(QStringLiteral(
        "INSERT INTO m VALUES (1, '', 'x\\\\y', '2024-02-29', '0000-00-00 00:00:00', 0), "
        "(2, 'a\\\\b', 'z', '0000-00-00', '2021-02-30 10:00:00', NULL), "
        "(3, NULL, NULL, '2021-02-30', '2024-00-10 00:00:00', -1)"));
    AnswerAllUser user;
    const SendReport report = send({QStringLiteral("m")}, user);
    EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join('\n').toStdString();
    EXPECT_EQ(report.tables.at(0).result, TableResult::Copied);
    // HEX(s) gives an empty field for '' and null for NULL, so rows 1 and 3 stay distinguishable
    // after EMPTY_STRING_IS_NULL.
    expectSame(QStringLiteral("m"),
               QStringLiteral("id, COALESCE(HEX(s), 'null'), COALESCE(HEX(e), 'null'), "
                              "CAST(d AS CHAR), CAST(dt AS CHAR), COALESCE(n, 'null')"),
               3);
    // Under ORACLE mode a column created as DATE becomes DATETIME, so the destination's d must
    // still report the type date.
    EXPECT_EQ(two_->scalar(QStringLiteral("SELECT DATA_TYPE FROM information_schema.COLUMNS "
                                          "WHERE TABLE_SCHEMA = DATABASE() AND COLUMN_NAME = 'd'")),
              QStringLiteral("date"));
}

// The tables test 5000 rows against the source's 1000-row select limit, an INVISIBLE column that
// SELECT * leaves out, and one row of 10,485,760 bytes (1024 random bytes repeated 10240 times).
TEST_F(HostileServers, RowLimitsHiddenColumnsLoneLargeRowsAndFloatsOnOlderServers) {
    one_->exec(QStringLiteral("CREATE TABLE many (id INT, v INT)"));
    one_->exec(QStringLiteral("INSERT INTO many SELECT seq, seq * 3 FROM seq_1_to_5000"));
    one_->exec(QStringLiteral("CREATE TABLE hid (id INT, secret VARCHAR(10) INVISIBLE, v INT)"));
    // The INSERT names every column, because a VALUES list without a column list gives an
    // invisible column no value.
    one_->exec(
        QStringLiteral("INSERT INTO hid (id, secret, v) VALUES (1, 'kept', 7), (2, NULL, 8)"));
    one_->exec(QStringLiteral("CREATE TABLE lone (id INT, b LONGBLOB)"));
    one_->exec(QStringLiteral("INSERT INTO lone SELECT 1, REPEAT(RANDOM_BYTES(1024), 10240)"));
    AnswerAllUser user;
    const SendReport report =
        send({QStringLiteral("many"), QStringLiteral("hid"), QStringLiteral("lone")}, user);
    EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join('\n').toStdString();
    ASSERT_EQ(report.tables.size(), 3u);
    for (const TableOutcome& outcome : report.tables) {
        EXPECT_EQ(outcome.result, TableResult::Copied) << outcome.table.toStdString();
        if (outcome.table == QStringLiteral("many")) {
            EXPECT_EQ(outcome.rows, 5000);
        }
    }
    expectSame(QStringLiteral("many"), QStringLiteral("id, v"), 5000);
    expectSame(QStringLiteral("hid"), QStringLiteral("id, COALESCE(secret, 'null'), v"), 2);
    // LENGTH and MD5 compare the 10 MiB value without carrying it through the row text.
    expectSame(QStringLiteral("lone"), QStringLiteral("id, LENGTH(b), MD5(b)"), 1);

    // Servers without CAST(... AS DOUBLE) read floating columns through a multiplication that
    // must give the very same text, to the last digit.
    one_->exec(QStringLiteral("CREATE TABLE f (id INT, a FLOAT, b DOUBLE, c FLOAT(7,3) UNSIGNED)"));
    one_->exec(QStringLiteral(
        "INSERT INTO f VALUES (1, 16777217, 0.1, 1.5), (2, -0e0, -0e0, 0), (3, 3.4028234e38, "
        "1.7976931348623157e308, 9999.999), (4, 1.17549435e-38, 4.9e-324, NULL), "
        "(5, 0.1, 2.2250738585072014e-308, 0.001)"));
    // The description mirrors f by hand, so BuildSelectStatement gets the declared types as text.
    ColumnDescription description;
    description.names = QStringList{"id", "a", "b", "c"};
    description.types = QStringList{"int(11)", "float", "double", "float(7,3) unsigned"};
    const auto read = [&](bool castAsDouble) {
        QStringList rows;
        RowSet set = one_->session().query(
            BuildSelectStatement(QStringLiteral("f"), description, castAsDouble) +
                QStringLiteral(" ORDER BY id"),
            ResultMode::Buffered);
        for (; !set.eof(); set.moveNext()) {
            QStringList values;
            for (int i = 0; i < set.fieldCount(); ++i)
                values.append(set.field(i).isNull() ? QStringLiteral("NULL") : set.field(i).text());
            rows.append(values.join(QLatin1Char('|')));
        }
        return rows;
    };
    // The statement without CAST AS DOUBLE must render each value exactly as the cast does.
    EXPECT_EQ(read(false), read(true));
    // 16777217 is 2^24 + 1, which a FLOAT cannot hold, so column a stores and shows 16777216.
    EXPECT_EQ(read(false).value(0), QStringLiteral("1|16777216|0.1|1.5"));
}

// A confirmed overwrite builds the copy beside the old table and swaps it in at the end: a
// refusal half-way, a table other tables point at, or an account that may not rename never
// leave the destination without its table or with a part of one.
TEST_F(HostileServers, AnOverwriteNeverLosesTheOldTableAndLeavesNothingBehind) {
    // Returns the sorted names of every table in the destination database, which shows whether a
    // temporary copy stays behind.
    const QString tablesOfTwo = QStringLiteral(
        "SELECT GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME) FROM information_schema.TABLES "
        "WHERE TABLE_SCHEMA = DATABASE()");
    one_->exec(QStringLiteral("CREATE TABLE t (id INT, v VARCHAR(300), e ENUM('a','b'))"));
    one_->exec(
        QStringLiteral("INSERT INTO t SELECT seq, REPEAT('x', 200), 'a' FROM seq_1_to_9000"));
    // The source's empty sql_mode is not strict, so the invalid member is stored with a warning
    // instead of being refused.
    one_->exec(QStringLiteral("UPDATE t SET e = 'no such member' WHERE id = 6000"));
    two_->exec(QStringLiteral("CREATE TABLE t (id INT, old TEXT)"));
    two_->exec(QStringLiteral("INSERT INTO t VALUES (1, 'theirs'), (2, 'also theirs')"));
    const QString oldRows = QStringLiteral("SELECT GROUP_CONCAT(id, old ORDER BY id) FROM t");

    AnswerAllUser refused;
    SendReport report = send({QStringLiteral("t")}, refused);
    // The send must fail for t and report exactly one 1265, the server's data-truncated code. The
    // old rows and t as the only table must remain.
    EXPECT_EQ(report.tables.at(0).result, TableResult::Failed);
    EXPECT_EQ(refused.textsStartingWith(QStringLiteral("Run-time error: 1265")).size(), 1)
        << refused.texts().join('\n').toStdString();
    EXPECT_EQ(two_->scalar(oldRows), QStringLiteral("1theirs,2also theirs"));
    EXPECT_EQ(two_->scalar(tablesOfTwo), QStringLiteral("t"));

    // An account that may create, drop and insert, but not rename.
    one_->exec(QStringLiteral("UPDATE t SET e = 'b' WHERE id = 6000"));
    DatabaseSession admin;
    admin.open(destination_->connectionString(QString()));
    admin.execute(QStringLiteral("CREATE USER 'norename'@'%' IDENTIFIED BY 'pw'"));
    // Without ALTER the account cannot RENAME TABLE, which needs ALTER and DROP on the old name.
    admin.execute(QStringLiteral("GRANT SELECT, INSERT, CREATE, DROP ON `%1`.* TO 'norename'@'%'")
                      .arg(two_->name()));
    ConnectionProfile limited = two_->profile();
    limited.user = QStringLiteral("norename");
    limited.password = QStringLiteral("pw");
    AnswerAllUser replaced;
    report = send({QStringLiteral("t")}, replaced, limited);
    // The account is dropped right after the send, before the checks, so a failing expectation
    // cannot leave it on the server.
    admin.execute(QStringLiteral("DROP USER 'norename'@'%'"));
    EXPECT_EQ(report.tables.at(0).result, TableResult::Copied);
    EXPECT_EQ(report.tables.at(0).rows, 9000);
    // The only text is the overwrite prompt, so the send without rename reached the user with no
    // error.
    EXPECT_EQ(replaced.texts(), QStringList({QStringLiteral("Would you like to overwrite t?")}));
    expectSame(QStringLiteral("t"), QStringLiteral("id, v, e"), 9000);
    EXPECT_EQ(two_->scalar(tablesOfTwo), QStringLiteral("t"));

    // A table other tables' keys point at is refused as its DROP would be, before anything
    // changes; with a renaming account a later overwrite of a free table swaps in one step.
    two_->exec(QStringLiteral("CREATE TABLE parent (id INT PRIMARY KEY) ENGINE=InnoDB"));
    two_->exec(
        QStringLiteral("CREATE TABLE child (p INT, FOREIGN KEY (p) REFERENCES parent (id))"));
    two_->exec(QStringLiteral("INSERT INTO parent VALUES (5)"));
    two_->exec(QStringLiteral("INSERT INTO child VALUES (5)"));
    // The source's parent has a plain id, and the send names parent before t.
    one_->exec(QStringLiteral("CREATE TABLE parent (id INT)"));
    AnswerAllUser referenced;
    report = send({QStringLiteral("parent"), QStringLiteral("t")}, referenced);
    // The report is expected to list t first, even though parent was named first.
    EXPECT_EQ(report.tables.at(0).table, QStringLiteral("t"));
    EXPECT_EQ(report.tables.at(0).result, TableResult::Copied);
    EXPECT_EQ(report.tables.at(1).result, TableResult::Failed);
    // 1050 is the server's table-already-exists code, and the texts must also mention the foreign
    // key.
    EXPECT_EQ(referenced.textsStartingWith(QStringLiteral("Run-time error: 1050")).size(), 1);
    EXPECT_TRUE(referenced.texts().join('\n').contains(QStringLiteral("foreign key")))
        << referenced.texts().join('\n').toStdString();
    EXPECT_EQ(two_->scalar(QStringLiteral("SELECT GROUP_CONCAT(id) FROM parent")),
              QStringLiteral("5"));
    // Both destination tables and t remain, with no leftover copy beside them.
    EXPECT_EQ(two_->scalar(tablesOfTwo), QStringLiteral("child,parent,t"));
}

}  // namespace
}  // namespace tablemill::test
