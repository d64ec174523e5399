/*
 * Tests that a Send writes exactly what the source holds. The first test reads the server's
 * general log to compare the CREATE and INSERT statements sent to each destination with fixed
 * text. The second copies a table of edge-case values across many column types and counts rows
 * that have an exact twin. The third builds text literals with AppendLiteral under both backslash
 * modes and checks the stored bytes. The first two use SendBed in the same order: listBoth, select
 * tables in list1, then send from Side::One.
 */
#include <gtest/gtest.h>

#include "TransferTestBed.h"
#include "transfer/SqlText.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// The CREATE and INSERT statements that the connections to `database` sent, as the server's
// general log recorded them.
QStringList LoggedWrites(ScratchDatabase& reader, const QString& database) {
    // The inner SELECT collects the connection ids whose Connect entry contains " on <database> ",
    // and the outer one keeps only their Query entries that start with CREATE TABLE or INSERT
    // INTO, in time order. QString::arg replaces only %1, so the doubled % signs reach the server
    // as written, where %% in LIKE matches as a single % does.
    return reader.column(
        QStringLiteral(
            "SELECT CONVERT(argument USING utf8mb4) FROM mysql.general_log "
            "WHERE command_type = 'Query' AND (argument LIKE 'CREATE TABLE%' OR argument LIKE "
            "'INSERT INTO%') AND thread_id IN (SELECT thread_id FROM mysql.general_log "
            "WHERE command_type = 'Connect' AND argument LIKE '%% on %1 %%') ORDER BY event_time")
            .arg(database));
}

}  // namespace

// Two beds give two destination databases with different names, so LoggedWrites can split the log
// into each send's own statements.
TEST(TransferValues, TheDocumentedItemsExamplesReachTheServerAsWritten) {
    SendBed create;
    SendBed insert;
    // This table carries AUTO_INCREMENT, a primary key, NOT NULL and a DEFAULT, all of which the
    // expected CREATE at the destination leaves out.
    create.one.exec(
        "CREATE TABLE items (id INT(11) AUTO_INCREMENT PRIMARY KEY, name VARCHAR(50) NOT NULL, "
        "price DECIMAL(10,2) UNSIGNED DEFAULT 1.00, kind ENUM('a','b'))");
    create.one.exec("INSERT INTO items VALUES (1, 'x', 2.50, 'a'), (2, 'y', NULL, 'b')");
    insert.one.exec("CREATE TABLE items (id INT, name VARCHAR(50), path VARCHAR(50), note TEXT)");
    // In this raw string the server reads 'O''Brien' and 'C:\\temp', so under the default sql_mode
    // the stored path has a single backslash.
    insert.one.exec(R"(INSERT INTO items VALUES (7, 'O''Brien', 'C:\\temp', NULL))");

    // Tests run in parallel against one server: the log is switched on and left on, since
    // switching it off would cut another test's log short.
    create.one.exec("SET GLOBAL log_output = 'TABLE'");
    // Both SET GLOBAL statements go through create.one's connection and take effect server-wide,
    // so they cover the later sends as well.
    create.one.exec("SET GLOBAL general_log = 1");
    // Both sends run only after the log is on, so each send's CREATE and INSERT are recorded.
    for (SendBed* bed : {&create, &insert}) {
        bed->listBoth();
        SendBed::select(bed->list1, {"items"});
        bed->send(Side::One);
    }
    // Both reads go through create.one's connection. The name of each destination selects only
    // that send's threads.
    const QStringList created = LoggedWrites(create.one, create.two.name());
    const QStringList inserted = LoggedWrites(create.one, insert.two.name());

    // This is an ASSERT, so first() is never called on an empty list.
    ASSERT_FALSE(created.isEmpty());
    // Only the first logged statement is compared. The key, AUTO_INCREMENT, NOT NULL and DEFAULT
    // are gone, and the types keep their written form.
    EXPECT_EQ(created.first(),
              "CREATE TABLE `items`(`id` INT(11),`name` VARCHAR(50),`price` DECIMAL(10,2) "
              "UNSIGNED,`kind` ENUM('a','b'))");
    // The whole list must hold exactly one CREATE followed by one INSERT. The id goes as the
    // quoted text '7', the quote and the backslash are each doubled, and NULL stays bare.
    EXPECT_EQ(inserted,
              QStringList({"CREATE TABLE `items`(`id` INT(11),`name` VARCHAR(50),`path` "
                           "VARCHAR(50),`note` TEXT)",
                           R"(INSERT INTO `items` VALUES('7', 'O''Brien', 'C:\\temp', NULL))"}));

    // Columns and types only; the stored values keep their case, NULL stays NULL.
    EXPECT_EQ(create.two.column("SELECT CONCAT_WS('|', id, name, IFNULL(price, 'NULL'), kind) "
                                "FROM items ORDER BY id"),
              QStringList({"1|x|2.50|a", "2|y|NULL|b"}));
    // No index rows in the destination schema means the primary key was not recreated.
    EXPECT_EQ(create.two.scalar("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE "
                                "TABLE_SCHEMA = DATABASE()"),
              "0");
    // The expected text has no '-', so COLUMN_DEFAULT is the text NULL and never SQL NULL. EXTRA
    // is empty for all four columns, so none of them is auto_increment.
    EXPECT_EQ(create.two.scalar("SELECT GROUP_CONCAT(IS_NULLABLE, IFNULL(COLUMN_DEFAULT, '-'), "
                                "EXTRA) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                "DATABASE() AND TABLE_NAME = 'items'"),
              "YESNULL,YESNULL,YESNULL,YESNULL");
    // The path arrives with its single backslash, and note IS NULL yields 1.
    EXPECT_EQ(insert.two.scalar("SELECT CONCAT(path, '|', note IS NULL) FROM items"), "C:\\temp|1");
}

// Row 1 is NULL apart from id, row 2 holds zeros and empty values, and rows 3 to 5 hold limits,
// binary bytes, multibyte text and quoting traps. The last column's name contains a backtick and a
// backslash.
TEST(TransferValues, TrickyValuesArriveUnchangedValueByValue) {
    SendBed bed;
    bed.one.exec(
        "CREATE TABLE tricky (id INT, i INT, u BIGINT UNSIGNED, dc DECIMAL(30,10), d DOUBLE, "
        "f FLOAT, dt DATETIME(6), tm TIME(6), y YEAR, vc VARCHAR(100), tx TEXT, bl BLOB, "
        "vb VARBINARY(20), bt BIT(10), en ENUM('a','B'), st SET('x','Y'), ch CHAR(5), "
        "`we``ird\\name` VARCHAR(10))");
    bed.one.exec("INSERT INTO tricky (id) VALUES (1)");
    bed.one.exec(
        "INSERT INTO tricky VALUES (2, 0, 0, 0, 0, 0, '1000-01-01', '00:00:00', 2000, '', '', '', "
        "'', b'0', 'a', '', '', '')");
    // This row covers the INT minimum, the BIGINT UNSIGNED maximum, TIME's lowest value, YEAR
    // 2155, CR LF and a NUL byte inside TEXT, and bytes 00, FF, 5C and 27 in a BLOB.
    bed.one.exec(
        R"(INSERT INTO tricky VALUES (3, -2147483648, 18446744073709551615,
        -12345678901234567890.0123456789, 0.1e0 + 0.2e0, 16777217e0, '2024-02-29 23:59:59.999999',
        '-838:59:59.000000', 2155, 'O''Brien \\ "q" |myseparaterz| 😀 \\\\n',
        CONCAT('line1', CHAR(13, 10), 'x', CHAR(0), 'y\\'), x'00FF5C2700', x'00', b'1111111111',
        'B', 'x,Y', 'ab', 'C:\\temp'))");
    // These rows cover the largest DOUBLE and 5e-324, and the text 'NULL' as distinct from SQL
    // NULL. They also include a lone backslash, a single space in CHAR, a lone quote and a '\0'
    // character.
    bed.one.exec(
        R"(INSERT INTO tricky VALUES (4, 1, 1, 1.5, 1.7976931348623157e308, 3.4028234e38,
        '1000-01-01 00:00:00.000001', '00:00:00.5', 1901, 'é€', REPEAT('ü', 300),
        REPEAT(x'5C00', 1000), x'FFFFFFFF', b'0000000001', 'a', 'Y', 'e😀', '\0'),
        (5, 2, 2, 2, 5e-324, 0.1, '2000-01-01', '12:00:00', 1901, '\\', 'NULL', 'NULL', 'NULL',
        b'10', 'B', '', ' ', ''''))");
    bed.listBoth();
    SendBed::select(bed.list1, {"tricky"});
    bed.send(Side::One);

    const QString typesQuery = QStringLiteral(
        "SELECT GROUP_CONCAT(COLUMN_NAME, ' ', COLUMN_TYPE ORDER BY ORDINAL_POSITION) FROM "
        "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'tricky'");
    // The whole list of name and type pairs, in column order, must match the source's list.
    EXPECT_EQ(bed.two.scalar(typesQuery), bed.one.scalar(typesQuery));
    EXPECT_EQ(bed.two.scalar("SELECT COUNT(*) FROM tricky"), "5");
    // The odd column is given with its backtick already doubled, in the form it takes inside
    // backquotes.
    const QStringList columns = {"id", "i",  "u",  "dc", "d",  "f",  "dt", "tm", "y",
                                 "vc", "tx", "bl", "vb", "bt", "en", "st", "ch", "we``ird\\name"};
    // All 5 rows need a twin that is equal both in value and in bytes.
    EXPECT_EQ(MatchingRows(bed.one, bed.two, "tricky", columns), 5);
    // The comparison itself tells NULL from '' and 0.1 + 0.2 from 0.3.
    EXPECT_EQ(bed.two.scalar("SELECT COUNT(*) FROM tricky WHERE vc IS NULL"), "1");
    EXPECT_EQ(bed.two.scalar("SELECT COUNT(*) FROM tricky WHERE d = 0.3e0"), "0");
    // 16777217 does not fit FLOAT's 24-bit mantissa, so the source stores 16777216. Equality here
    // shows that this rounded value was carried over and not recomputed.
    EXPECT_EQ(bed.two.scalar("SELECT f = 16777216e0 FROM tricky WHERE id = 3"), "1");
}

// The value is 17 bytes long and includes an embedded NUL, because the QByteArray is built with an
// explicit size.
TEST(TransferValues, TextLiteralsFollowTheDestinationsBackslashMode) {
    ScratchDatabase db;
    DatabaseSession& session = db.session();
    db.exec("CREATE TABLE t (v VARCHAR(50))");
    const QByteArray value("C:\\temp 'x' \0 end", 17);
    // The first pass uses the default mode, where backslashes escape, and the second uses
    // NO_BACKSLASH_ESCAPES. Each literal is built from backslashEscapes() read right after the
    // SET, so it matches the mode then in force.
    for (const char* mode : {"DEFAULT", "'NO_BACKSLASH_ESCAPES'"}) {
        db.exec(QStringLiteral("SET SESSION sql_mode = %1").arg(mode));
        QByteArray sql("INSERT INTO t VALUES(");
        AppendLiteral(sql, value.constData(), value.size(), false, LiteralForm::Text,
                      session.backslashEscapes());
        session.execute(QByteArrayView(sql + ")"));
    }
    // The session has followed the last SET, which shows its backslash flag tracks sql_mode
    // changes.
    EXPECT_FALSE(session.backslashEscapes());
    RowSet rows = session.query("SELECT v FROM t", ResultMode::Buffered);
    int count = 0;
    // Both rows must hold the same 17 bytes, whichever mode wrote them.
    for (; !rows.eof(); rows.moveNext(), ++count) EXPECT_EQ(rows.field(0).bytes(), value);
    EXPECT_EQ(count, 2);
}
