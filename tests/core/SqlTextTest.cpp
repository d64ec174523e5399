#include <gtest/gtest.h>

#include "transfer/ObjectStatement.h"
#include "transfer/RowCopy.h"
#include "transfer/SchemaCopy.h"
#include "transfer/SqlText.h"

using namespace tablemill;

namespace {
QByteArray Literal(QByteArrayView value, const ColumnForm& form, bool backslashEscapes,
                   bool null = false) {
    QByteArray out;
    AppendLiteral(out, value.data(), value.size(), null, form, backslashEscapes);
    return out;
}
}  // namespace

TEST(UpperCaseType, RaisesTheTypeButKeepsQuotedMembersAsTheyAre) {
    EXPECT_EQ(UpperCaseType("int(10) unsigned zerofill"), "INT(10) UNSIGNED ZEROFILL");
    EXPECT_EQ(UpperCaseType("decimal(10,2) unsigned"), "DECIMAL(10,2) UNSIGNED");
    EXPECT_EQ(UpperCaseType("enum('a','b')"), "ENUM('a','b')");
    EXPECT_EQ(UpperCaseType("set('x','Y') character set latin1"),
              "SET('x','Y') CHARACTER SET LATIN1");
    // Doubled quotes and escaped characters stay inside their member.
    EXPECT_EQ(UpperCaseType("enum('it''s a','b\\'c','d\\\\')"), "ENUM('it''s a','b\\'c','d\\\\')");
    EXPECT_EQ(UpperCaseType("enum('é','x')"), "ENUM('é','x')");
    EXPECT_EQ(UpperCaseType(""), "");
}

TEST(QuoteIdentifier, DoublesBackquotesAndLeavesBackslashesAlone) {
    EXPECT_EQ(QuoteIdentifier("items"), "`items`");
    EXPECT_EQ(QuoteIdentifier("we`ird"), "`we``ird`");
    EXPECT_EQ(QuoteIdentifier("a\\b"), "`a\\b`");
    EXPECT_EQ(QuoteIdentifier("``"), "``````");
}

TEST(AppendLiteral, WritesNullTextAndBytesForTheDestination) {
    EXPECT_EQ(Literal("7", LiteralForm::Text, true), "'7'");
    EXPECT_EQ(Literal("O'Brien", LiteralForm::Text, true), "'O''Brien'");
    EXPECT_EQ(Literal("C:\\temp", LiteralForm::Text, true), "'C:\\\\temp'");
    EXPECT_EQ(Literal("C:\\temp", LiteralForm::Text, false), "'C:\\temp'");
    EXPECT_EQ(Literal(QByteArrayView("a\0b", 3), LiteralForm::Text, true), "'a\\0b'");
    EXPECT_EQ(Literal(QByteArrayView("a\0b", 3), LiteralForm::Text, false),
              QByteArray("'a\0b'", 5));
    EXPECT_EQ(Literal("", LiteralForm::Text, true), "''");
    EXPECT_EQ(Literal("", LiteralForm::Text, true, true), "NULL");
    EXPECT_EQ(Literal("", LiteralForm::Bytes, true, true), "NULL");
    EXPECT_EQ(Literal(QByteArrayView("\x00\xff'\\", 4), LiteralForm::Bytes, true), "X'00FF275C'");
    EXPECT_EQ(Literal("", LiteralForm::Bytes, false), "X''");
    // Text that travels as its own bytes names its character set.
    EXPECT_EQ(Literal("\x87\x90", ColumnForm::Encoded("cp932"), true), "_cp932 X'8790'");
    EXPECT_EQ(Literal("", ColumnForm::Encoded("cp932"), true, true), "NULL");
    EXPECT_EQ(Placeholder(ColumnForm::Encoded("sjis")), "CONVERT(? USING sjis)");
    EXPECT_EQ(Placeholder(LiteralForm::Text), "?");
    EXPECT_TRUE(TravelsAsOwnBytes(CharsetOfCollation("cp932_japanese_ci")));
    EXPECT_TRUE(TravelsAsOwnBytes(CharsetOfCollation("latin1_swedish_ci")));
    EXPECT_FALSE(TravelsAsOwnBytes(CharsetOfCollation("utf8mb4_uca1400_ai_ci")));
    EXPECT_FALSE(TravelsAsOwnBytes(CharsetOfCollation("utf8mb3_general_ci")));
    EXPECT_FALSE(TravelsAsOwnBytes(CharsetOfCollation("")));
    // Line breaks and the old row separator are ordinary characters.
    EXPECT_EQ(Literal("a\r\nb|myseparaterz|c", LiteralForm::Text, true), "'a\r\nb|myseparaterz|c'");
}

TEST(LiteralSize, IsTheSizeOfTheWrittenLiteral) {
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
    EXPECT_EQ(BuildCreateStatement("t`\\", odd),
              "CREATE TABLE `t``\\`(`a``b` INT(11),`c\\d` TEXT)");
}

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

TEST(ObjectStatement, DefinersNamesAndStatusChangeOnlyWhereTheyStand) {
    // Quoted as the object's sql_mode quotes, wherever a user's spacing and comments put it.
    const QByteArray view =
        "CREATE ALGORITHM=UNDEFINED DEFINER=\"a b\"@\"%\" SQL SECURITY "
        "DEFINER VIEW \"v\" AS select 'DEFINER=x' AS \"definer\"";
    EXPECT_EQ(DefinerOf(view), "\"a b\"@\"%\"");
    EXPECT_EQ(WithDefiner(view, {}),
              "CREATE ALGORITHM=UNDEFINED SQL SECURITY DEFINER VIEW \"v\" "
              "AS select 'DEFINER=x' AS \"definer\"");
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
    EXPECT_TRUE(TriggerHere("CREATE PROCEDURE p() SELECT 1").isEmpty());
    EXPECT_EQ(EventDisabled("CREATE EVENT `e` ON SCHEDULE EVERY 1 DAY ON COMPLETION PRESERVE "
                            "DISABLE ON SLAVE COMMENT 'ENABLE' DO SELECT 'ENABLE'"),
              "CREATE EVENT `e` ON SCHEDULE EVERY 1 DAY ON COMPLETION PRESERVE DISABLE COMMENT "
              "'ENABLE' DO SELECT 'ENABLE'");
    EXPECT_EQ(EventDisabled("CREATE EVENT e ON SCHEDULE EVERY 1 DAY ENABLE DO SELECT 1"),
              "CREATE EVENT e ON SCHEDULE EVERY 1 DAY DISABLE DO SELECT 1");
}
