// Sends between two servers set up as shared hosting sets them up, all at once: an account with
// rights on its own databases only that signs in with ed25519, an init_connect that turns
// autocommit off and changes the character set, time zone, sql_mode and isolation of its
// sessions, autocommit off for every session, a statement-based binary log, lower-case table
// names and a 1 MiB max_allowed_packet. What arrives must be what left, byte for byte, or the
// send must name the server's reason; a read-only destination keeps its tables.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <string>

#include "AnswerAllUser.h"
#include "FaultBed.h"
#include "PrivateServer.h"
#include "tables/SendTables.h"
#include "transfer/SqlText.h"

namespace tablemill::test {
namespace {

// What init_connect does to every session of the hosted account.
const QString kHostedSession = QStringLiteral(
    "SET NAMES latin1; SET time_zone = '+05:00', autocommit = 0, "
    "sql_mode = 'ANSI_QUOTES,NO_BACKSLASH_ESCAPES,PAD_CHAR_TO_FULL_LENGTH'");
// With a statement-based binary log, InnoDB takes no write in a READ COMMITTED session.
const QString kReadCommitted = QStringLiteral(", tx_isolation = 'READ-COMMITTED'");

// Every server built from these settings gets the same account rules, and only the init_connect
// text varies, so source and destination can differ in isolation alone. The pattern's underscore
// is escaped with a backslash, so it covers hosted_src and hosted_dst from SetUp as a literal
// prefix.
QStringList HostedSettings(const QString& session) {
    return {QStringLiteral("--hosted=hosted\\_%"),
            QStringLiteral("--ed25519"),
            QStringLiteral("--init-connect=") + session,
            QStringLiteral("--autocommit-off"),
            QStringLiteral("--binlog-statement"),
            QStringLiteral("--lower-case-names"),
            QStringLiteral("--small-packet")};
}

// Both tests share this fixture. The two servers live for the whole suite, while each test gets
// its own pair of databases and sessions from SetUp.
class HostedServers : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The source's sessions get READ-COMMITTED on top of the hosted session settings. The
        // destination starts without it, and the second test adds it at run time through SET
        // GLOBAL init_connect.
        source_ = new PrivateServer(QStringLiteral("Asia/Tokyo"), {},
                                    HostedSettings(kHostedSession + kReadCommitted));
        destination_ =
            new PrivateServer(QStringLiteral("Europe/Berlin"), {}, HostedSettings(kHostedSession));
    }
    static void TearDownTestSuite() {
        delete source_;
        delete destination_;
    }

    // The source database defaults to latin1 and the destination to utf8mb3, so every text column
    // must bring its own character set across rather than take the destination's default.
    void SetUp() override {
        one_ = std::make_unique<PrivateDatabase>(*source_, QStringLiteral("hosted_src"),
                                                 QStringLiteral("latin1"));
        two_ = std::make_unique<PrivateDatabase>(*destination_, QStringLiteral("hosted_dst"),
                                                 QStringLiteral("utf8mb3"));
        PinTestSession(one_->session());
        PinTestSession(two_->session());
    }

    // Builds both profiles from the hosted account and fills the source list with only the named
    // tables and the destination list with none. It then sends from side one, so the report holds
    // the outcome of each sent table, and every prompt or error goes to `user`.
    SendReport send(const QStringList& tables, AnswerAllUser& user) {
        const ConnectionProfile source = source_->hostedProfile(one_->name());
        const ConnectionProfile destination = destination_->hostedProfile(two_->name());
        FixedProfiles profiles(source, destination);
        TableList list1;
        TableList list2;
        ListAndSelect(list1, BuildConnectionString(source, ConnectionStringStyle::Standard),
                      tables);
        ListAndSelect(list2, BuildConnectionString(destination, ConnectionStringStyle::Standard),
                      {});
        return SendTables(user, profiles, list1, list2, Side::One);
    }

    // Every row of `table` on one side, each value as the hex of its bytes, and each column's
    // name, type and collation.
    static QStringList Digest(PrivateDatabase& db, const QString& table) {
        // Column lines come from information_schema in ordinal order. CONCAT_WS drops a NULL
        // COLLATION_NAME, so a numeric column's line is just its name and type, such as "id
        // int(11)".
        const QString columnsQuery =
            QStringLiteral(
                "SELECT COLUMN_NAME, CONCAT_WS(' ', COLUMN_NAME, COLUMN_TYPE, COLLATION_NAME) "
                "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                "TABLE_NAME = '%1' ORDER BY ORDINAL_POSITION")
                .arg(table);
        QStringList digest;
        QStringList values;
        RowSet columns = db.session().query(columnsQuery, ResultMode::Buffered);
        for (; !columns.eof(); columns.moveNext()) {
            digest.append(columns.field(1).text());
            // Each value is cast to BINARY before HEX, so the digest compares stored bytes
            // whatever the character set. NULL becomes the lowercase word null, which HEX output,
            // made of 0-9 and A-F, can never equal, and an empty value gives an empty field. For a
            // row (1, NULL) in (id INT, v TEXT) the line reads "31|null".
            values.append(QStringLiteral("IFNULL(HEX(CAST(%1 AS BINARY)), 'null')")
                              .arg(QuoteIdentifier(columns.field(0).text())));
        }
        // No columns means the table is missing on that side. Returning only the empty column part
        // avoids a SELECT with an empty column list.
        if (values.isEmpty()) return digest;
        // Rows are ordered by their own digest text, so two tables with the same rows in different
        // storage order still give equal lists.
        RowSet rows =
            db.session().query(QStringLiteral("SELECT CONCAT_WS('|', %1) FROM `%2` ORDER BY 1")
                                   .arg(values.join(QStringLiteral(", ")), table),
                               ResultMode::Buffered);
        // The row lines follow the column lines in one list, so a changed type, a changed
        // collation or a changed value each shows up as a difference.
        for (; !rows.eof(); rows.moveNext()) digest.append(rows.field(0).text());
        return digest;
    }

    // Returns the comma-separated, sorted names of every table in the destination database, which
    // shows whether a send left an extra or half-built table behind.
    QString tablesOfTwo() {
        return two_->scalar(QStringLiteral(
            "SELECT GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME) FROM information_schema.TABLES "
            "WHERE TABLE_SCHEMA = DATABASE()"));
    }

    static PrivateServer* source_;
    static PrivateServer* destination_;
    std::unique_ptr<PrivateDatabase> one_;
    std::unique_ptr<PrivateDatabase> two_;
};

PrivateServer* HostedServers::source_ = nullptr;
PrivateServer* HostedServers::destination_ = nullptr;

// Where two digests part, in words; empty when they are the same.
std::string FirstDifference(const QStringList& arrived, const QStringList& sent) {
    // Walks to the longer list's length. QList::value gives an empty string past the end, so a
    // missing line compares as empty.
    for (qsizetype i = 0; i < std::max(arrived.size(), sent.size()); ++i) {
        const QString a = arrived.value(i);
        const QString b = sent.value(i);
        if (a == b) continue;
        qsizetype at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
        // The excerpt starts up to 20 characters before the first differing one. A difference at
        // character 35 shows 60 characters from 15; one at character 5 shows them from 0.
        const qsizetype from = std::max<qsizetype>(0, at - 20);
        return QStringLiteral("line %1 of %2/%3, from character %4: arrived '%5', sent '%6'")
            .arg(i)
            .arg(arrived.size())
            .arg(sent.size())
            .arg(from)
            .arg(a.mid(from, 60), b.mid(from, 60))
            .toStdString();
    }
    // The tests compare against an empty string, so EXPECT_EQ prints the excerpt only when the
    // digests differ.
    return {};
}

// The value corpora of the other send tests, in one source database.
void FillCorpora(PrivateDatabase& db) {
    // One table has a column of nearly every type. Row 1 is all NULL, row 2 holds zeros and empty
    // values, and rows 3 and 4 hold the extremes. The last column's name holds a backtick and a
    // backslash.
    db.exec(QStringLiteral(
        "CREATE TABLE tricky (id INT, i INT, u BIGINT UNSIGNED, dc DECIMAL(30,10), d DOUBLE, "
        "f FLOAT, dt DATETIME(6), tm TIME(6), y YEAR, vc VARCHAR(100), tx TEXT, bl BLOB, "
        "vb VARBINARY(20), bt BIT(10), en ENUM('a','B'), st SET('x','Y'), ch CHAR(5), "
        "`we``ird\\name` VARCHAR(10))"));
    db.exec(QStringLiteral(
        "INSERT INTO tricky VALUES (1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), (2, 0, 0, 0, 0, 0, "
        "'1000-01-01', '00:00:00', 2000, '', '', '', '', b'0', 'a', '', '', '')"));
    // 16777217e0 is 2^24 + 1, which single precision cannot hold, so the FLOAT column stores
    // 16777216. The raw string keeps quotes and backslashes as SQL sees them.
    db.exec(QStringLiteral(
        R"(INSERT INTO tricky VALUES (3, -2147483648, 18446744073709551615,
        -12345678901234567890.0123456789, 0.1e0 + 0.2e0, 16777217e0, '2024-02-29 23:59:59.999999',
        '-838:59:59.000000', 2155, 'O''Brien \\ "q" |myseparaterz| 😀 \\\\n',
        CONCAT('line1', CHAR(13, 10), 'x', CHAR(0), 'y\\'), x'00FF5C2700', x'00', b'1111111111',
        'B', 'x,Y', 'ab ', 'C:\\temp'), (4, 1, 1, 1.5, 1.7976931348623157e308, 3.4028234e38,
        '1000-01-01 00:00:00.000001', '00:00:00.5', 1901, 'é€', REPEAT('ü', 300),
        REPEAT(x'5C00', 1000), x'FFFFFFFF', b'0000000001', 'a', 'Y', 'e😀', '\0'))"));
    // Each column of cs names its own character set, and the cp932 values are given as hex bytes.
    db.exec(QStringLiteral(
        "CREATE TABLE cs (id INT, l TEXT, u VARCHAR(40) CHARACTER SET utf8mb4, "
        "e ENUM('a','A') CHARACTER SET utf8mb4 COLLATE utf8mb4_bin, s SET('x','X') CHARACTER "
        "SET latin1 COLLATE latin1_bin, c CHAR(3) CHARACTER SET ascii, "
        "j VARCHAR(8) CHARACTER SET cp932)"));
    db.exec(
        QStringLiteral("INSERT INTO cs VALUES (1, REPEAT('é', 40000), '😀 ü ß 中', 'A', 'X', 'ab', "
                       "X'8790ED40EEF9FA54'), (2, 'Ærø', 'a', 'a', 'x,X', '', X'81E0FA5C81CA')"));
    // ALLOW_INVALID_DATES lets the source store '2021-02-30' and the zero dates of m. The mode is
    // reset to empty right after, so the later tables are created under it.
    db.exec(QStringLiteral("SET SESSION sql_mode = 'ALLOW_INVALID_DATES'"));
    db.exec(QStringLiteral(
        "CREATE TABLE m (id INT, s VARCHAR(10), e ENUM('x\\\\y', 'z'), d DATE, dt DATETIME)"));
    db.exec(QStringLiteral(
        "INSERT INTO m VALUES (1, '', 'x\\\\y', '2024-02-29', '0000-00-00 00:00:00'), "
        "(2, 'a\\\\b', 'z', '0000-00-00', '2021-02-30 10:00:00'), (3, NULL, NULL, "
        "'2021-02-30', '2024-00-10 00:00:00')"));
    db.exec(QStringLiteral("SET SESSION sql_mode = ''"));
    db.exec(QStringLiteral("CREATE TABLE many (id INT PRIMARY KEY, v INT) ENGINE=InnoDB"));
    // seq_1_to_5000 is MariaDB's sequence table, giving ids 1 to 5000, each with v three times its
    // id.
    db.exec(QStringLiteral("INSERT INTO many SELECT seq, seq * 3 FROM seq_1_to_5000"));
    // Rows near the 1 MiB packet of both servers: the source can send them, the destination
    // may not take them in one statement.
    db.exec(QStringLiteral("CREATE TABLE lone (id INT, b LONGBLOB)"));
    // Row 2 holds 400,000 bytes and row 3 holds 900,000. Together that is 1,300,000, above the
    // 1,048,576 of 1 MiB, and row 3 alone leaves under 150,000 bytes of a packet for the rest of
    // its statement.
    db.exec(QStringLiteral(
        "INSERT INTO lone VALUES (1, 'small'), (2, REPEAT(RANDOM_BYTES(1000), 400)), "
        "(3, REPEAT(RANDOM_BYTES(1000), 900)), (4, 'after')"));
}

// The quoting fuzzer's corpus, as bytes and, where they are UTF-8, as text.
void FillQuotingCorpus(PrivateDatabase& db) {
    // b keeps every file's bytes, while t is filled only for files that read as utf8mb4 text.
    db.exec(QStringLiteral("CREATE TABLE corpus (id INT, b BLOB, t TEXT CHARACTER SET utf8mb4)"));
    // The corpus directory comes from a string macro defined at build time, joined to the
    // subdirectory by literal concatenation.
    const QDir corpus(QStringLiteral(TABLEMILL_FUZZ_CORPUS_DIR "/quote_value"));
    int id = 0;
    for (const QString& name : corpus.entryList(QDir::Files)) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Each file's bytes go into the statement as a hex literal, so no byte needs quoting.
        const QString hex = QString::fromLatin1(file.readAll().toHex());
        // The converted text is compared with the raw binary bytes. Bytes that the utf8mb4
        // conversion changes fail the comparison and leave t NULL.
        db.exec(QStringLiteral("INSERT INTO corpus VALUES (%1, X'%2', IF(CONVERT(X'%2' USING "
                               "utf8mb4) = CAST(X'%2' AS BINARY), CONVERT(X'%2' USING utf8mb4), "
                               "NULL))")
                    .arg(++id)
                    .arg(hex));
    }
    // Requiring more than five files makes an empty or misplaced corpus directory fail here
    // instead of passing with nothing sent.
    ASSERT_GT(id, 5);
}

// Sends all six corpus tables in one call. Each must match the source's digest, except that lone
// alone may instead fail with a reason naming max_allowed_packet.
TEST_F(HostedServers, EveryCorpusArrivesByteExactOrIsRefusedWithTheServersReason) {
    FillCorpora(*one_);
    FillQuotingCorpus(*one_);
    // An old table of the same name the send replaces.
    two_->exec(QStringLiteral("CREATE TABLE tricky (id INT, old TEXT)"));
    two_->exec(QStringLiteral("INSERT INTO tricky VALUES (1, 'theirs')"));
    const QStringList tables{QStringLiteral("tricky"), QStringLiteral("cs"),
                             QStringLiteral("m"),      QStringLiteral("many"),
                             QStringLiteral("corpus"), QStringLiteral("lone")};
    AnswerAllUser user;
    const SendReport report = send(tables, user);
    // Each requested table must have an outcome; otherwise the user's texts are printed and the
    // test stops.
    ASSERT_EQ(report.tables.size(), tables.size()) << user.texts().join('\n').toStdString();
    for (const TableOutcome& outcome : report.tables) {
        const std::string table = outcome.table.toStdString();
        const QStringList sent = Digest(*one_, outcome.table);
        // Only lone may fail, and only with the server's packet-limit reason in its description. A
        // copied lone still goes through the full checks below.
        if (outcome.table == QStringLiteral("lone") && outcome.result == TableResult::Failed) {
            EXPECT_TRUE(outcome.failure.description.contains(QStringLiteral("max_allowed_packet")))
                << outcome.failure.description.toStdString();
            continue;
        }
        EXPECT_EQ(outcome.result, TableResult::Copied)
            << table << ": " << outcome.failure.description.toStdString();
        // The reported row count must match the source's own count, so a send cut short by a limit
        // shows up here.
        EXPECT_EQ(outcome.rows,
                  one_->scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(outcome.table))
                      .toLongLong())
            << table;
        // The digest compares column types and collations as well as every value's bytes.
        EXPECT_EQ(FirstDifference(Digest(*two_, outcome.table), sent), "") << table;
    }
    EXPECT_EQ(user.textsStartingWith(QStringLiteral("Would you like to overwrite")).size(), 1);
}

// Refused with the server's reason and the old table kept while the destination is read-only;
// taken once it is writable again, though its sessions start READ COMMITTED.
TEST_F(HostedServers, AReadOnlyDestinationKeepsItsTableAndAReadCommittedOneTakesTheCopy) {
    // fresh exists only on the source, so it checks that a table that would be new also stays away
    // while the destination refuses writes.
    one_->exec(QStringLiteral("CREATE TABLE t (id INT, v TEXT)"));
    one_->exec(FillStatement(QStringLiteral("t"), 50, 10));
    one_->exec(QStringLiteral("CREATE TABLE fresh (id INT)"));
    two_->exec(QStringLiteral("CREATE TABLE t (id INT, old TEXT)"));
    two_->exec(QStringLiteral("INSERT INTO t VALUES (1, 'theirs'), (2, 'also theirs')"));
    const QStringList before = Digest(*two_, QStringLiteral("t"));
    // read_only is set only after the old table's digest is taken, so the check after the refused
    // send has a baseline.
    two_->exec(QStringLiteral("SET GLOBAL read_only = 1"));

    AnswerAllUser refused;
    SendReport report = send({QStringLiteral("t"), QStringLiteral("fresh")}, refused);
    ASSERT_EQ(report.tables.size(), 2u);
    EXPECT_EQ(report.tables[0].result, TableResult::Failed);
    // 1290 is the server's error for a statement refused because of --read-only.
    EXPECT_EQ(report.tables[0].failure.number, 1290u);
    // fresh must not be copied, yet only one refusal text is expected below, so the server's
    // reason reaches the user once.
    EXPECT_NE(report.tables[1].result, TableResult::Copied);
    const QStringList refusals = refused.textsStartingWith(QStringLiteral("Run-time error: 1290"));
    ASSERT_EQ(refusals.size(), 1) << refused.texts().join('\n').toStdString();
    EXPECT_TRUE(refusals.first().contains(QStringLiteral("--read-only")))
        << refusals.first().toStdString();
    // The old t is unchanged, and no other table is left in the destination: neither fresh nor a
    // half-built copy.
    EXPECT_EQ(FirstDifference(Digest(*two_, QStringLiteral("t")), before), "");
    EXPECT_EQ(tablesOfTwo(), QStringLiteral("t"));

    two_->exec(QStringLiteral("SET GLOBAL read_only = 0"));
    // New destination sessions now start READ COMMITTED like the source's, and the second send
    // must still copy both tables.
    two_->exec(QStringLiteral("SET GLOBAL init_connect = %1")
                   .arg(TextLiteral(kHostedSession + kReadCommitted, true)));
    AnswerAllUser taken;
    report = send({QStringLiteral("t"), QStringLiteral("fresh")}, taken);
    for (const TableOutcome& outcome : report.tables) {
        EXPECT_EQ(outcome.result, TableResult::Copied)
            << outcome.table.toStdString() << ": " << outcome.failure.description.toStdString();
        // Both sides' digests are read fresh after the send, including fresh's empty row set.
        EXPECT_EQ(FirstDifference(Digest(*two_, outcome.table), Digest(*one_, outcome.table)), "")
            << outcome.table.toStdString();
    }
}

}  // namespace
}  // namespace tablemill::test
