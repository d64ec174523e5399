/*
 * Checks the helpers that turn table data and definitions into SQL text and that track a send's
 * failures. Each test feeds fixed strings or small structures to one helper and compares the exact
 * output, so any change to spacing, quoting or order shows up here. Literal wraps AppendLiteral so
 * a literal can be compared as one byte array, and LiteralSize is checked against that same
 * output. Heard collects what SendLog reports, so its order and count can be compared with the
 * log's own record.
 */
#include <gtest/gtest.h>

#include "connection/DatabaseError.h"
#include "transfer/ObjectStatement.h"
#include "transfer/RowCopy.h"
#include "transfer/SchemaCopy.h"
#include "transfer/SendLog.h"
#include "transfer/SendOrder.h"
#include "transfer/SqlLexer.h"
#include "transfer/SqlText.h"
#include "transfer/TableDefinition.h"
#include "transfer/WriterPolicy.h"

using namespace tablemill;

namespace {
// Builds one literal into a fresh buffer. null defaults to false, so a call without it tests a
// non-NULL value even when the bytes are empty.
QByteArray Literal(QByteArrayView value, const ColumnForm& form, bool backslashEscapes,
                   bool null = false) {
    QByteArray out;
    // Data and size go separately, so an embedded zero byte such as the one in "a\0b" of size 3
    // reaches AppendLiteral instead of ending the value.
    AppendLiteral(out, value.data(), value.size(), null, form, backslashEscapes);
    return out;
}
}  // namespace

// Words outside quotes are raised, while quoted enum and set members keep their case; an empty
// type gives an empty result.
TEST(UpperCaseType, RaisesTheTypeButKeepsQuotedMembersAsTheyAre) {
    EXPECT_EQ(UpperCaseType("int(10) unsigned zerofill"), "INT(10) UNSIGNED ZEROFILL");
    EXPECT_EQ(UpperCaseType("decimal(10,2) unsigned"), "DECIMAL(10,2) UNSIGNED");
    EXPECT_EQ(UpperCaseType("enum('a','b')"), "ENUM('a','b')");
    EXPECT_EQ(UpperCaseType("set('x','Y') character set latin1"),
              "SET('x','Y') CHARACTER SET LATIN1");
    // Doubled quotes and escaped characters stay inside their member.
    EXPECT_EQ(UpperCaseType("enum('it''s a','b\\'c','d\\\\')"), "ENUM('it''s a','b\\'c','d\\\\')");
    // A non-ASCII member is kept byte for byte inside its quotes.
    EXPECT_EQ(UpperCaseType("enum('é','x')"), "ENUM('é','x')");
    EXPECT_EQ(UpperCaseType(""), "");
}

// Only the backquote is doubled. Input `` has two backquotes, which double to four, and the outer
// pair makes six.
TEST(QuoteIdentifier, DoublesBackquotesAndLeavesBackslashesAlone) {
    EXPECT_EQ(QuoteIdentifier("items"), "`items`");
    EXPECT_EQ(QuoteIdentifier("we`ird"), "`we``ird`");
    EXPECT_EQ(QuoteIdentifier("a\\b"), "`a\\b`");
    EXPECT_EQ(QuoteIdentifier("``"), "``````");
}

// Text literals always double a single quote. Backslashes and zero bytes are escaped only when
// backslashEscapes is true; with it false the zero byte goes in raw, giving the five bytes of
// 'a\0b'.
TEST(AppendLiteral, WritesNullTextAndBytesForTheDestination) {
    EXPECT_EQ(Literal("7", LiteralForm::Text, true), "'7'");
    EXPECT_EQ(Literal("O'Brien", LiteralForm::Text, true), "'O''Brien'");
    EXPECT_EQ(Literal("C:\\temp", LiteralForm::Text, true), "'C:\\\\temp'");
    EXPECT_EQ(Literal("C:\\temp", LiteralForm::Text, false), "'C:\\temp'");
    EXPECT_EQ(Literal(QByteArrayView("a\0b", 3), LiteralForm::Text, true), "'a\\0b'");
    EXPECT_EQ(Literal(QByteArrayView("a\0b", 3), LiteralForm::Text, false),
              QByteArray("'a\0b'", 5));
    EXPECT_EQ(Literal("", LiteralForm::Text, true), "''");
    // The null flag wins over the form: the same empty value is '' when not null and NULL when
    // null, for text, bytes and encoded columns alike.
    EXPECT_EQ(Literal("", LiteralForm::Text, true, true), "NULL");
    EXPECT_EQ(Literal("", LiteralForm::Bytes, true, true), "NULL");
    // Bytes are written after X as two upper-case hex digits each, so the quote and the backslash
    // need no escaping: four bytes give eight digits.
    EXPECT_EQ(Literal(QByteArrayView("\x00\xff'\\", 4), LiteralForm::Bytes, true), "X'00FF275C'");
    // An empty byte value still writes X'' rather than NULL.
    EXPECT_EQ(Literal("", LiteralForm::Bytes, false), "X''");
    // Text that travels as its own bytes names its character set.
    EXPECT_EQ(Literal("\x87\x90", ColumnForm::Encoded("cp932"), true), "_cp932 X'8790'");
    EXPECT_EQ(Literal("", ColumnForm::Encoded("cp932"), true, true), "NULL");
    // A placeholder for an encoded column converts the bound value into that column's character
    // set, while a text column takes a bare question mark.
    EXPECT_EQ(Placeholder(ColumnForm::Encoded("sjis")), "CONVERT(? USING sjis)");
    EXPECT_EQ(Placeholder(LiteralForm::Text), "?");
    // Of the collations checked, the cp932 and latin1 ones travel as their own bytes; the utf8mb4,
    // utf8mb3 and empty ones do not.
    EXPECT_TRUE(TravelsAsOwnBytes(CharsetOfCollation("cp932_japanese_ci")));
    EXPECT_TRUE(TravelsAsOwnBytes(CharsetOfCollation("latin1_swedish_ci")));
    EXPECT_FALSE(TravelsAsOwnBytes(CharsetOfCollation("utf8mb4_uca1400_ai_ci")));
    EXPECT_FALSE(TravelsAsOwnBytes(CharsetOfCollation("utf8mb3_general_ci")));
    EXPECT_FALSE(TravelsAsOwnBytes(CharsetOfCollation("")));
    // Line breaks and the old row separator are ordinary characters.
    EXPECT_EQ(Literal("a\r\nb|myseparaterz|c", LiteralForm::Text, true), "'a\r\nb|myseparaterz|c'");
}

// Compares LiteralSize with the written literal for five values, three forms, both escape settings
// and both null settings, 60 cases in all, so the predicted size matches exactly what
// AppendLiteral writes.
TEST(LiteralSize, IsTheSizeOfTheWrittenLiteral) {
    // The last value holds a zero byte, a quote and a backslash, each of which escaping can
    // lengthen.
    const QByteArrayView values[] = {"", "plain", "O'Brien", "C:\\temp",
                                     QByteArrayView("\0'\\", 3)};
    for (QByteArrayView v : values) {
        for (const ColumnForm& form :
             {ColumnForm(LiteralForm::Text), ColumnForm(LiteralForm::Bytes),
              ColumnForm::Encoded("ujis")}) {
            for (bool escapes : {true, false}) {
                for (bool null : {false, true}) {
                    EXPECT_EQ(LiteralSize(v.data(), v.size(), null, form, escapes),
                              Literal(v, form, escapes, null).size());
                }
            }
        }
    }
}

// Types are upper-cased, and there is no space after the table name or after the commas between
// columns.
TEST(BuildCreateStatement, SpellsTheDocumentedItemsTableExactly) {
    ColumnDescription items;
    items.names = QStringList{"id", "name", "price", "kind"};
    items.types = QStringList{"int(11)", "varchar(50)", "decimal(10,2) unsigned", "enum('a','b')"};
    EXPECT_EQ(BuildCreateStatement("items", items),
              "CREATE TABLE `items`(`id` INT(11),`name` VARCHAR(50),`price` DECIMAL(10,2) "
              "UNSIGNED,`kind` ENUM('a','b'))");
    ColumnDescription odd;
    odd.names = QStringList{"a`b", "c\\d"};
    odd.types = QStringList{"int(11)", "text"};
    // A table name ending in a backquote and a backslash gets only the backquote doubled; the
    // backslash stays single.
    EXPECT_EQ(BuildCreateStatement("t`\\", odd),
              "CREATE TABLE `t``\\`(`a``b` INT(11),`c\\d` TEXT)");
}

// With no float-like column the query is SELECT *. Once one is present every column is listed by
// name and only the float and double ones are cast to DOUBLE.
TEST(BuildSelectStatement, ReadsFloatsThroughADoubleCastOnly) {
    ColumnDescription plain;
    plain.names = QStringList{"a", "b"};
    plain.types = QStringList{"int(11)", "text"};
    EXPECT_EQ(BuildSelectStatement("t", plain), "SELECT * FROM `t`");
    ColumnDescription floating;
    floating.names = QStringList{"a", "f`", "d"};
    floating.types = QStringList{"int(11)", "float", "double(10,2)"};
    EXPECT_EQ(BuildSelectStatement("t", floating),
              "SELECT `a`,CAST(`f``` AS DOUBLE),CAST(`d` AS DOUBLE) FROM `t`");
}

// DEFINER is found only as a clause of the statement, never inside the string 'DEFINER=x' or the
// quoted alias definer.
TEST(ObjectStatement, DefinersNamesAndStatusChangeOnlyWhereTheyStand) {
    // Quoted as the object's sql_mode quotes, wherever a user's spacing and comments put it.
    const QByteArray view =
        "CREATE ALGORITHM=UNDEFINED DEFINER=\"a b\"@\"%\" SQL SECURITY "
        "DEFINER VIEW \"v\" AS select 'DEFINER=x' AS \"definer\"";
    // DefinerOf returns the user and host quoted as written, double quotes here.
    EXPECT_EQ(DefinerOf(view), "\"a b\"@\"%\"");
    // An empty definer removes the clause along with one adjoining space and leaves the rest
    // untouched.
    EXPECT_EQ(WithDefiner(view, {}),
              "CREATE ALGORITHM=UNDEFINED SQL SECURITY DEFINER VIEW \"v\" "
              "AS select 'DEFINER=x' AS \"definer\"");
    // With no clause present, WithDefiner inserts one right after CREATE.
    EXPECT_EQ(WithDefiner("CREATE PROCEDURE `p`() SELECT 1", "`u`@`h`"),
              "CREATE DEFINER=`u`@`h` PROCEDURE `p`() SELECT 1");
    EXPECT_EQ(WithDefiner("CREATE DEFINER=`u`@`h` FUNCTION f() RETURNS INT RETURN 1", {}),
              "CREATE FUNCTION f() RETURNS INT RETURN 1");
    // The source's database names go; so does the order clause, which the creation order
    // replaces.
    EXPECT_EQ(TriggerHere("CREATE DEFINER=`u`@`h` trigger `src`.t2 /* on x.y */ before insert on "
                          "`src`.`t` PRECEDES t1 for each row set new.a = 'on s.t'"),
              "CREATE DEFINER=`u`@`h` trigger t2 /* on x.y */ before insert on `t` for each row "
              "set new.a = 'on s.t'");
    // A statement that is not a trigger gives an empty result.
    EXPECT_TRUE(TriggerHere("CREATE PROCEDURE p() SELECT 1").isEmpty());
    // Only the event's own status clause changes, so DISABLE ON SLAVE becomes DISABLE. The ENABLE
    // in the comment and in the body string stays.
    EXPECT_EQ(EventDisabled("CREATE EVENT `e` ON SCHEDULE EVERY 1 DAY ON COMPLETION PRESERVE "
                            "DISABLE ON SLAVE COMMENT 'ENABLE' DO SELECT 'ENABLE'"),
              "CREATE EVENT `e` ON SCHEDULE EVERY 1 DAY ON COMPLETION PRESERVE DISABLE COMMENT "
              "'ENABLE' DO SELECT 'ENABLE'");
    // A plain ENABLE becomes DISABLE.
    EXPECT_EQ(EventDisabled("CREATE EVENT e ON SCHEDULE EVERY 1 DAY ENABLE DO SELECT 1"),
              "CREATE EVENT e ON SCHEDULE EVERY 1 DAY DISABLE DO SELECT 1");
}

// Parse splits the CREATE TABLE text. create keeps the columns, the primary key and the table
// options, while addSecondaryKeys and addForeignKeys return ALTER statements to run afterwards.
TEST(TableDefinition, KeepsThePrimaryKeyAndLeavesOtherKeysAndForeignKeysForLater) {
    // The default and comment of note hold commas, brackets and key words inside quotes, and the
    // split leaves all of them in the column.
    const TableDefinition d = TableDefinition::Parse(
        "CREATE TABLE `o``rders` (\n"
        "  `id` int(11) NOT NULL AUTO_INCREMENT,\n"
        "  `note` varchar(20) DEFAULT 'a,b (c)' COMMENT 'KEY `x` (`y`), FOREIGN KEY',\n"
        "  `customer` int(11) DEFAULT NULL,\n"
        "  PRIMARY KEY (`id`),\n"
        "  UNIQUE KEY `by_note` (`note`),\n"
        "  KEY `by_customer` (`customer`),\n"
        "  CONSTRAINT `to_customer` FOREIGN KEY (`customer`) REFERENCES `other`.`customers` "
        "(`id`)\n"
        ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 PARTITION BY HASH (`id`) PARTITIONS 2",
        false);
    // create swaps in the given table name and keeps the partition clause at the end.
    const QString create = d.create("copy", false);
    EXPECT_TRUE(create.startsWith("CREATE TABLE `copy` (\n  `id` int(11) NOT NULL AUTO_INCREMENT"));
    EXPECT_TRUE(create.contains("DEFAULT 'a,b (c)' COMMENT 'KEY `x` (`y`), FOREIGN KEY'"));
    EXPECT_TRUE(create.contains("PRIMARY KEY (`id`)"));
    EXPECT_FALSE(create.contains("by_note") || create.contains("to_customer"));
    EXPECT_TRUE(create.endsWith("PARTITION BY HASH (`id`) PARTITIONS 2"));
    EXPECT_EQ(d.addSecondaryKeys("copy"),
              "ALTER TABLE `copy` ADD UNIQUE KEY `by_note` (`note`), ADD KEY `by_customer` "
              "(`customer`)");
    EXPECT_TRUE(d.addForeignKeys("copy").startsWith("ALTER TABLE `copy` ADD CONSTRAINT"));
    // Only the table part of `other`.`customers` is returned, and the database prefix is what
    // referencesOtherDatabase reports.
    EXPECT_EQ(d.referencedTables(), QStringList({"customers"}));
    EXPECT_TRUE(d.referencesOtherDatabase());
    // A counting column outside the primary key needs its key from the start.
    const TableDefinition counted = TableDefinition::Parse(
        "CREATE TABLE `t` (\n  `a` int NOT NULL,\n  `n` int NOT NULL AUTO_INCREMENT,\n"
        "  PRIMARY KEY (`a`),\n  KEY `n` (`n`)\n) ENGINE=InnoDB",
        false);
    // Key n stays in create because n has AUTO_INCREMENT and is outside the primary key, which
    // leaves addSecondaryKeys with nothing to add.
    EXPECT_TRUE(counted.create("t", false).contains("KEY `n` (`n`)"));
    EXPECT_TRUE(counted.addSecondaryKeys("t").isEmpty());
    // Parse throws DatabaseError for this one-line definition.
    EXPECT_THROW(TableDefinition::Parse("CREATE TABLE t (a int)", false), DatabaseError);
    // With true as the second argument the text is read as a view. create swaps only the view's
    // name, even though VIEW also appears as a quoted alias.
    const TableDefinition view = TableDefinition::Parse(
        "CREATE ALGORITHM=UNDEFINED DEFINER=`u`@`%` SQL SECURITY DEFINER VIEW `v` AS select 1 "
        "AS `VIEW`",
        true);
    EXPECT_EQ(view.create("w", false),
              "CREATE ALGORITHM=UNDEFINED DEFINER=`u`@`%` SQL SECURITY DEFINER VIEW `w` AS "
              "select 1 AS `VIEW`");
}

// Sequences come first, then the tables, each referencing table ahead of the one it references,
// then the views, each after the views it reads.
TEST(SendOrder, SequencesFirstThenTablesBeforeTheTablesTheyPointAtThenViewsInReadingOrder) {
    SourceCatalog catalog;
    catalog.sequences = {"seq"};
    catalog.views = {{"v_outer", {"v_inner", "a"}}, {"v_inner", {"a"}}};
    // In the destination, `b` points at `a`: the copy of `b` (keys added at the end) goes first.
    const References references = {{"b", "a"}};
    // From the input v_outer, a, v_inner, b, seq, c: seq moves to the front, b goes ahead of a, c
    // follows them, and v_inner precedes v_outer because v_outer reads it.
    const QStringList order =
        FullStructureOrder({"v_outer", "a", "v_inner", "b", "seq", "c"}, catalog, references);
    EXPECT_EQ(order, QStringList({"seq", "b", "a", "c", "v_inner", "v_outer"}));
    // Only b and a, the two tables joined by a reference, are marked; the sequence, the unrelated
    // table and the views are not.
    EXPECT_EQ(StartsAlone(order, catalog, references),
              std::vector<bool>({false, true, true, false, false, false}));
}

TEST(WriterPolicy, ChoosesFromTheDestinationsProcessorsUnlessAskedAndKeepsSmallTablesToOne) {
    // With the first field 0 the session count follows the second field: 8 gives 4, 2 gives 1, and
    // 64 is held at 4.
    const WriterPolicy chosen{0, 8, 1};
    EXPECT_EQ(chosen.sessions(), 4);
    // forTable gives 1 below kParallelRows and the session count from kParallelRows on.
    EXPECT_EQ(chosen.forTable(WriterPolicy::kParallelRows - 1), 1);
    EXPECT_EQ(chosen.forTable(WriterPolicy::kParallelRows), 4);
    EXPECT_EQ((WriterPolicy{0, 2, 1}).sessions(), 1);
    EXPECT_EQ((WriterPolicy{0, 64, 1}).sessions(), 4);
    // Tables at once: more beside a far destination; what is asked stands.
    EXPECT_EQ((WriterPolicy{0, 2, 0}).tablesAtOnce(), WriterPolicy::kTablesAtOnce);
    EXPECT_EQ((WriterPolicy{0, 2, 0, false, true}).tablesAtOnce(), WriterPolicy::kFarTablesAtOnce);
    EXPECT_EQ((WriterPolicy{0, 2, 3, false, true}).tablesAtOnce(), 3);
    // With 8 as the second field and the third field at 0, four tables run at once with one
    // session each; a third field of 2 gives two sessions.
    EXPECT_EQ((WriterPolicy{0, 8, 0}).tablesAtOnce(), 4);
    EXPECT_EQ((WriterPolicy{0, 8, 0}).sessions(), 1);
    EXPECT_EQ((WriterPolicy{0, 8, 2}).sessions(), 2);
    // A non-zero first field sets the count even with 1 as the second, and Single gives one writer
    // even for a million rows.
    EXPECT_EQ((WriterPolicy{3, 1, 2}).forTable(1'000'000), 3);
    EXPECT_EQ(WriterPolicy::Single().forTable(1'000'000), 1);
}

// Tokens skips comments, reads quoted strings whole and returns byte offsets into the text. A stop
// word inside brackets is an ordinary token, while the first one at top level ends the scan and is
// itself left out.
TEST(SqlLexer, ReadsQuotesCommentsAndBracketsAsTheServerWritesThemOverAnyBytes) {
    // A doubled quote and a backslash stay inside their string; a backquote knows no escape.
    const QByteArray text =
        "CREATE /* VIEW */ DEFINER=`a``b`@'h\\'x' -- VIEW\n"
        "f(VIEW, 'it''s') \xe8\xa6\x96 VIEW rest";
    qsizetype stopAt = -1;
    const std::vector<sql::Token> tokens = sql::Tokens(text, {"VIEW"}, stopAt);
    // The VIEW inside the comment and the one in the brackets do not stop the scan, so stopAt
    // lands on the last VIEW.
    EXPECT_EQ(stopAt, text.lastIndexOf("VIEW rest"));
    QStringList seen;
    for (const sql::Token& t : tokens)
        seen.append(QString::fromUtf8(text.mid(t.start, t.end - t.start)));
    // No comment text appears, and the multibyte bytes come back as a single token.
    EXPECT_EQ(seen, QStringList({"CREATE", "DEFINER", "=", "`a``b`", "@", "'h\\'x'", "f", "(",
                                 "VIEW", ",", "'it''s'", ")", QString::fromUtf8("\xe8\xa6\x96")}));
    // Unquoted trims surrounding spaces, drops one pair of quotes and undoes doubling; text
    // without quotes comes back as it is.
    EXPECT_EQ(sql::Unquoted("`a``b`"), "a`b");
    EXPECT_EQ(sql::Unquoted(" 'it''s' "), "it's");
    EXPECT_EQ(sql::Unquoted("plain"), "plain");
    // The skeleton keeps every position: quoted parts are filled, nested brackets blanked.
    const QByteArray body = "`a,b` INT, c ENUM('x,y'), KEY k (a, (c))";
    // Backquoted names at top level become underscores and everything inside brackets becomes
    // spaces. Only top-level commas and words stay, each at its original offset.
    const QByteArray shape = sql::Skeleton(body);
    EXPECT_EQ(shape.size(), body.size());
    EXPECT_EQ(shape, "_____ INT, c ENUM(     ), KEY k (      )");
    // A quote that never closes runs to the end instead of past it.
    EXPECT_EQ(sql::PastQuoted("'open \\'", 0), 8);
}

namespace {
// The failures a send told, in order.
struct Heard : SendObserver {
    // Keeps each failure in the order failed is called, for comparison with SendLog::failures.
    std::vector<SendFailure> failures;
    void failed(const SendFailure& failure) override { failures.push_back(failure); }
};
}  // namespace

// attempt returns whether the function ran without throwing. A DatabaseError keeps its number and
// side in the record.
TEST(SendLog, TellsEachFailureOnceInOrderWithTheServersNumberAndSide) {
    Heard heard;
    SendLog log(heard);
    EXPECT_TRUE(log.attempt(SendOperation::ReadRows, "t", [] {}));
    EXPECT_FALSE(log.attempt(SendOperation::ReadRows, "t", [] {
        throw DatabaseError(1146, "Table 't' doesn't exist", Side::One);
    }));
    // A failed test counts as passed; anything else thrown has no number of the server's.
    EXPECT_TRUE(log.test(SendOperation::ColumnsEnd, "u",
                         []() -> bool { throw std::runtime_error("broken"); }));
    // fail records a failure directly, without running anything.
    log.fail(SendOperation::Create, "v", {1050, "Table 'v' already exists", Side::Two});
    const std::vector<SendFailure> kept = log.failures();
    // Three failures are recorded: the throwing attempt, the test and the direct fail. The
    // successful attempt adds none.
    ASSERT_EQ(kept.size(), 3u);
    ASSERT_EQ(heard.failures.size(), 3u);
    EXPECT_EQ(kept[0].operation, SendOperation::ReadRows);
    EXPECT_EQ(kept[0].failure.number, 1146u);
    EXPECT_EQ(kept[0].failure.side, Side::One);
    EXPECT_EQ(kept[1].table, "u");
    // A std::runtime_error is recorded with number 0 and its what() text.
    EXPECT_EQ(kept[1].failure.number, 0u);
    EXPECT_EQ(kept[1].failure.description, "broken");
    EXPECT_EQ(kept[2].failure.side, Side::Two);
    EXPECT_EQ(heard.failures[2].failure.description, kept[2].failure.description);
}

// holdLostConnections holds back only connection losses of the named table; every other failure is
// told at once.
TEST(SendLog, HoldsBackALostConnectionUntilTheTableCannotCarryOn) {
    Heard heard;
    SendLog log(heard);
    log.holdLostConnections("t");
    log.fail(SendOperation::ReadRows, "t", {2013, "Lost connection", Side::One});
    // Another table's loss, and this table's other failures, are told at once.
    log.fail(SendOperation::ReadRows, "u", {2006, "Server has gone away", Side::Two});
    log.fail(SendOperation::WriteRows, "t", {1406, "Data too long", Side::Two});
    // Two failures are told, u's loss and t's write failure, while t's loss waits in heldFailures.
    ASSERT_EQ(heard.failures.size(), 2u);
    EXPECT_EQ(log.heldFailures("t").size(), 1u);
    // Carried on: forgotten. Held again and not carried on: told, in order.
    log.releaseHeld("t", false);
    log.fail(SendOperation::ReadRows, "t", {2013, "Lost connection", Side::One});
    EXPECT_EQ(heard.failures.size(), 3u);  // no longer held
    log.holdLostConnections("t");
    log.fail(SendOperation::ReadRows, "t", {2055, "Lost connection at 'reading'", Side::One});
    // Releasing with true tells the held failure as the fourth one. The failure dropped earlier
    // never appears in failures(), which also counts four.
    log.releaseHeld("t", true);
    ASSERT_EQ(heard.failures.size(), 4u);
    EXPECT_EQ(heard.failures[3].failure.number, 2055u);
    EXPECT_EQ(log.failures().size(), 4u);
    EXPECT_TRUE(log.heldFailures("t").empty());
}
