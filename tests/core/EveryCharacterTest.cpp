// Every character of every character set the server knows must arrive as its own bytes. Sets
// with twin codes (cp932's NEC and IBM rows, eucjpms) lose them on a trip through Unicode.
#include <gtest/gtest.h>

#include <QList>
#include <QStringList>
#include <algorithm>
#include <cstdio>

#include "TransferTestBed.h"

namespace tablemill::test {
namespace {

struct ByteRange {
    int first;
    int last;
};
using Shape = QList<ByteRange>;

// Byte sequences longer than two bytes that a set may use, generous where its lead bytes are;
// every set is also tried on every 1-byte and (when it has them) every 2-byte sequence.
QList<Shape> LongShapes(const QString& charset) {
    const ByteRange any{0x00, 0xFF};
    const ByteRange trail{0x80, 0xBF};
    if (charset == QStringLiteral("ujis") || charset == QStringLiteral("eucjpms"))
        return {{{0x8F, 0x8F}, {0x80, 0xFF}, {0x80, 0xFF}}};
    if (charset == QStringLiteral("utf8mb3")) return {{{0xE0, 0xEF}, trail, trail}};
    if (charset == QStringLiteral("utf8mb4"))
        return {{{0xE0, 0xEF}, trail, trail}, {{0xF0, 0xF4}, trail, trail, trail}};
    // utf8mb4 holds every plane; the other Unicode sets map planes 2 to 15 by the same
    // arithmetic, so their first and last supplementary planes stand for them.
    if (charset == QStringLiteral("utf16"))
        return {{{0xD8, 0xD8}, {0x00, 0x3F}, {0xDC, 0xDF}, any},
                {{0xDB, 0xDB}, {0xC0, 0xFF}, {0xDC, 0xDF}, any}};
    if (charset == QStringLiteral("utf16le"))
        return {{{0x00, 0x3F}, {0xD8, 0xD8}, any, {0xDC, 0xDF}},
                {{0xC0, 0xFF}, {0xDB, 0xDB}, any, {0xDC, 0xDF}}};
    if (charset == QStringLiteral("utf32"))
        return {{{0x00, 0x00}, {0x00, 0x01}, any, any}, {{0x00, 0x00}, {0x10, 0x10}, any, any}};
    if (charset == QStringLiteral("gb18030"))
        return {{{0x81, 0xFE}, {0x30, 0x39}, {0x81, 0xFE}, {0x30, 0x39}}};
    return {};
}

QList<Shape> Shapes(const QString& charset, int maxLength) {
    QList<Shape> shapes{{{0x00, 0xFF}}};
    if (maxLength >= 2) shapes.append({{0x00, 0xFF}, {0x00, 0xFF}});
    shapes.append(LongShapes(charset));
    return shapes;
}

// Stores in `table` every sequence of `shape` that `charset` takes as one character, as
// it is, 256 sequences to a row (ids from `firstId`).
void FillShape(ScratchDatabase& db, const QString& table, const QString& charset,
               const Shape& shape, int firstId) {
    QStringList bytes;
    qint64 stride = 1;
    for (qsizetype i = shape.size() - 1; i >= 0; --i) {
        const int width = shape[i].last - shape[i].first + 1;
        bytes.prepend(
            QStringLiteral("%1 + seq DIV %2 MOD %3").arg(shape[i].first).arg(stride).arg(width));
        stride *= width;
    }
    // A statement at most 65,536 sequences long stays well inside the session's read timeout.
    constexpr qint64 kChunk = 1 << 16;
    for (qint64 from = 0; from < stride; from += kChunk) {
        db.exec(QStringLiteral("INSERT INTO `%1` (id, v) SELECT %2 + seq DIV 256, "
                               "GROUP_CONCAT(CONVERT(c USING %3) ORDER BY seq SEPARATOR '') FROM "
                               "(SELECT seq, CHAR(%4) AS c FROM seq_%5_to_%6) k WHERE "
                               "CAST(CONVERT(c USING %3) AS BINARY) = c AND CHAR_LENGTH(CONVERT(c "
                               "USING %3)) = 1 GROUP BY seq DIV 256")
                    .arg(table)
                    .arg(firstId)
                    .arg(charset, bytes.join(QStringLiteral(", ")))
                    .arg(from)
                    .arg(std::min(from + kChunk, stride) - 1));
    }
}

struct Charset {
    QString name;
    int maxLength;
};

QList<Charset> ServerCharsets(ScratchDatabase& db) {
    QList<Charset> sets;
    RowSet rows = db.session().query(
        QStringLiteral("SELECT CHARACTER_SET_NAME, MAXLEN FROM information_schema.CHARACTER_SETS "
                       "WHERE CHARACTER_SET_NAME <> 'binary' ORDER BY 1"),
        ResultMode::Buffered);
    for (; !rows.eof(); rows.moveNext())
        sets.append({rows.field(0).text(), rows.field(1).text().toInt()});
    return sets;
}

// The characters of `table` in `one` that `two` does not hold as the same bytes at the same
// place: their count, how many of them arrived as '?', and a few of them as "source->destination"
// hex. Rows that arrived whole are left out first: looking at each character of every row would
// take minutes.
QStringList Differences(SendBed& bed, const QString& table) {
    const QString pair = QStringLiteral("`%1`.`%3` a LEFT JOIN `%2`.`%3` b USING (id)")
                             .arg(bed.one.name(), bed.two.name(), table);
    const QStringList changedRows = bed.one.column(
        QStringLiteral("SELECT a.id FROM %1 WHERE NOT HEX(a.v) <=> HEX(b.v)").arg(pair));
    if (changedRows.isEmpty()) return {QStringLiteral("0"), QStringLiteral("0"), QString()};
    qint64 count = 0;
    qint64 questionMarks = 0;
    QString examples;
    for (qsizetype i = 0; i < changedRows.size(); i += 64) {
        RowSet row = bed.one.session().query(
            QStringLiteral(
                "SELECT COUNT(*), SUM(IFNULL(SUBSTRING(b.v, s.seq, 1) = '?', 0)), "
                "GROUP_CONCAT(CONCAT(HEX(SUBSTRING(a.v, s.seq, 1)), '->', "
                "IFNULL(HEX(SUBSTRING(b.v, s.seq, 1)), 'none')) SEPARATOR ' ' LIMIT 4) FROM %1 "
                "JOIN seq_1_to_256 s ON s.seq <= CHAR_LENGTH(a.v) WHERE a.id IN (%2) AND NOT "
                "HEX(SUBSTRING(a.v, s.seq, 1)) <=> HEX(SUBSTRING(b.v, s.seq, 1))")
                .arg(pair, changedRows.mid(i, 64).join(QLatin1Char(','))),
            ResultMode::Buffered);
        count += row.field(0).text().toLongLong();
        questionMarks += row.field(1).text().toLongLong();
        if (examples.isEmpty()) examples = row.field(2).text();
    }
    return {QString::number(count), QString::number(questionMarks), examples};
}

}  // namespace

TEST(CharacterSets, EveryCharacterOfEverySetArrivesAsItsOwnBytes) {
    SendBed bed;
    bed.one.exec(QStringLiteral("SET SESSION sql_mode = '', group_concat_max_len = 1048576"));
    const QList<Charset> sets = ServerCharsets(bed.one);
    QStringList tables;
    for (const Charset& set : sets) {
        const QString table = QStringLiteral("cs_") + set.name;
        bed.one.exec(QStringLiteral("CREATE TABLE `%1` (id INT PRIMARY KEY, v MEDIUMTEXT "
                                    "CHARACTER SET %2)")
                         .arg(table, set.name));
        if (set.maxLength > 2 && LongShapes(set.name).isEmpty())
            ADD_FAILURE() << "no byte sequences of more than two bytes for "
                          << set.name.toStdString();
        int firstId = 0;
        for (const Shape& shape : Shapes(set.name, set.maxLength)) {
            FillShape(bed.one, table, set.name, shape, firstId);
            firstId += 1 << 24;
        }
        tables.append(table);
    }
    bed.listBoth();
    SendBed::select(bed.list1, tables);
    const SendReport report = bed.send(Side::One);
    ASSERT_EQ(report.tables.size(), static_cast<size_t>(tables.size()));

    qint64 characters = 0;
    for (const Charset& set : sets) {
        const QString table = QStringLiteral("cs_") + set.name;
        const qint64 held =
            bed.one.scalar(QStringLiteral("SELECT SUM(CHAR_LENGTH(v)) FROM `%1`").arg(table))
                .toLongLong();
        characters += held;
        EXPECT_GT(held, 0) << set.name.toStdString();
        const QStringList differences = Differences(bed, table);
        EXPECT_EQ(differences.value(0).toStdString(), "0")
            << set.name.toStdString() << ": of " << held << " characters "
            << differences.value(0).toStdString() << " arrived changed ("
            << differences.value(1).toStdString() << " as '?'), e.g. "
            << differences.value(2).toStdString();
        const QString rows = QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table);
        EXPECT_EQ(bed.two.scalar(rows).toStdString(), bed.one.scalar(rows).toStdString())
            << set.name.toStdString();
    }
    ::testing::Test::RecordProperty("character_sets", static_cast<int>(sets.size()));
    ::testing::Test::RecordProperty("characters", std::to_string(characters));
    std::printf("checked %lld characters of %lld character sets\n",
                static_cast<long long>(characters), static_cast<long long>(sets.size()));
}

}  // namespace tablemill::test
