/*
 * Reads a table's unique keys from information_schema and cuts its rows into key ranges for copies
 * that run side by side. FindRowKeys groups the index rows by index name and drops any key that
 * has a nullable column. FindSplitKey takes the first of those keys whose first column has a type
 * that splits. SplitConditions gets upper bounds from the server, either by arithmetic on an
 * integer key or by sampling rows at even offsets, and turns them into conditions that no two
 * ranges share.
 */
#include "KeyRanges.h"

#include <QSet>

#include "SqlText.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {

// The DATA_TYPE names, lowercased by FindRowKeys, are matched against these.
const QSet<QString>& IntegerTypes() {
    static const QSet<QString> types{QStringLiteral("tinyint"), QStringLiteral("smallint"),
                                     QStringLiteral("mediumint"), QStringLiteral("int"),
                                     QStringLiteral("bigint")};
    return types;
}

// Types whose values compare without rounding; FLOAT, DOUBLE, BIT, ENUM, SET and the large
// objects are not split on.
const QSet<QString>& OrderedTypes() {
    static const QSet<QString> types{QStringLiteral("decimal"),  QStringLiteral("date"),
                                     QStringLiteral("datetime"), QStringLiteral("timestamp"),
                                     QStringLiteral("time"),     QStringLiteral("year"),
                                     QStringLiteral("char"),     QStringLiteral("varchar"),
                                     QStringLiteral("binary"),   QStringLiteral("varbinary")};
    return types;
}

// Upper bounds of equal width between the smallest and the largest value, worked out by the
// server in DECIMAL so that no BIGINT overflows.
QStringList IntegerBounds(DatabaseSession& source, const QString& from, const QString& column,
                          int ranges) {
    QStringList expressions;
    for (int k = 1; k < ranges; ++k) {
        // For example, with MIN 1, MAX 100 and 4 ranges, k=1 gives 1 + 100*1 DIV 4 = 26, then 51
        // and 76, so each range covers 25 values.
        expressions.append(QStringLiteral("MIN(%1) + (CAST(MAX(%1) AS DECIMAL(65,0)) - MIN(%1) + "
                                          "1) * %2 DIV %3")
                               .arg(column)
                               .arg(k)
                               .arg(ranges));
    }
    // `from` already holds FROM and the send's WHERE, so one row comes back with one bound per
    // column.
    RowSet row = source.query(QStringLiteral("SELECT ") + expressions.join(QLatin1Char(',')) + from,
                              ResultMode::Buffered);
    QStringList bounds;
    // On an empty table MIN is NULL, so every bound is NULL and none is kept, which leaves one
    // range. On a narrow span bounds can repeat, and a repeated bound makes a range that no row
    // falls in.
    for (int k = 0; !row.eof() && k < row.fieldCount(); ++k) {
        if (!row.field(k).isNull()) bounds.append(row.field(k).text());
    }
    return bounds;
}

// Upper bounds at about equal row counts, each read from the key's index.
QStringList CountedBounds(DatabaseSession& source, const QString& from, const QString& column,
                          qint64 rows, int ranges) {
    QStringList bounds;
    for (int k = 1; k < ranges; ++k) {
        // The offsets are even shares of the count: with 1000 rows and 4 ranges they are 250, 500
        // and 750.
        RowSet row = source.query(QStringLiteral("SELECT %1%2 ORDER BY %1 LIMIT 1 OFFSET %3")
                                      .arg(column, from)
                                      .arg(rows * k / ranges),
                                  ResultMode::Buffered);
        // An offset past the last row, for example when rows were deleted since the count, gives
        // no bound.
        if (row.eof() || row.field(0).isNull()) continue;
        const QByteArrayView bytes = row.field(0).bytes();
        QByteArray literal;
        // The value is written back as an SQL literal in the source session's escaping mode, in
        // byte form for a binary column.
        AppendLiteral(literal, bytes.data(), bytes.size(), false,
                      row.column(0).binaryData ? LiteralForm::Bytes : LiteralForm::Text,
                      source.backslashEscapes());
        const QString bound = QString::fromUtf8(literal);
        // Many equal values give the same bound at several offsets; keeping one of them means
        // fewer ranges.
        if (!bounds.contains(bound)) bounds.append(bound);
    }
    return bounds;
}

}  // namespace

std::vector<RowKey> FindRowKeys(DatabaseSession& session, const QString& table) {
    // Each unique key's columns, the primary key first. Each side names the table itself: a
    // join on the table name makes the server read the columns of every table (22 ms a table
    // with 300 in the database, against 1 ms).
    RowSet rows = session.query(
        QStringLiteral("SELECT s.INDEX_NAME, s.COLUMN_NAME, c.DATA_TYPE, c.IS_NULLABLE = 'YES' "
                       "FROM (SELECT INDEX_NAME, COLUMN_NAME, SEQ_IN_INDEX FROM "
                       "information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
                       "TABLE_NAME = %1 AND NON_UNIQUE = 0) s JOIN (SELECT COLUMN_NAME, "
                       "DATA_TYPE, IS_NULLABLE FROM information_schema.COLUMNS WHERE "
                       "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = %1) c ON c.COLUMN_NAME = "
                       "s.COLUMN_NAME ORDER BY s.INDEX_NAME <> 'PRIMARY', s.INDEX_NAME, "
                       "s.SEQ_IN_INDEX")
            .arg(TextLiteral(table, session.backslashEscapes())),
        ResultMode::Buffered);
    std::vector<RowKey> keys;
    QString index;
    bool nullable = false;
    RowKey key;
    for (; !rows.eof(); rows.moveNext()) {
        // Rows arrive grouped by index, so a new index name closes the previous key. That key is
        // kept only if none of its columns was nullable.
        if (rows.field(0).text() != index) {
            if (!index.isEmpty() && !nullable) keys.push_back(key);
            index = rows.field(0).text();
            nullable = false;
            key = RowKey{};
            // Only the type of the key's first column decides `integer` and `ordered`.
            const QString type = rows.field(2).text().toLower();
            key.integer = IntegerTypes().contains(type);
            key.ordered = key.integer || OrderedTypes().contains(type);
        }
        key.columns.append(rows.field(1).text());
        nullable = nullable || rows.field(3).text() == QLatin1String("1");
    }
    // The last key has no following row to close it.
    if (!index.isEmpty() && !nullable) keys.push_back(key);
    return keys;
}

std::optional<SplitKey> FindSplitKey(DatabaseSession& source, const QString& table) {
    for (const RowKey& key : FindRowKeys(source, table)) {
        // The primary key comes first, so it wins whenever its first column splits.
        if (key.ordered) return SplitKey{key.columns.first(), key.integer};
    }
    return std::nullopt;
}

QStringList SplitConditions(DatabaseSession& source, const QString& table, const SplitKey& key,
                            const QString& where, qint64 rows, int ranges) {
    const QString column = QuoteIdentifier(key.column);
    const QString from = QStringLiteral(" FROM ") + QuoteIdentifier(table) + WhereClause(where);
    const QStringList bounds = key.integer ? IntegerBounds(source, from, column, ranges)
                                           : CountedBounds(source, from, column, rows, ranges);
    // The first range whose bound the row is below, else the last: one range each.
    QStringList conditions;
    QStringList above;
    for (const QString& bound : bounds) {
        const QString below = QStringLiteral("%1 < %2").arg(column, bound);
        // With bounds 26, 51 and 76 the conditions are `c < 26`, then `NOT (c < 26) AND c < 51`,
        // and so on. The last one is the three NOTs together.
        conditions.append((above + QStringList{below}).join(QStringLiteral(" AND ")));
        above.append(QStringLiteral("NOT (%1)").arg(below));
    }
    // With no bounds, the single condition `1` takes every row.
    conditions.append(above.isEmpty() ? QStringLiteral("1") : above.join(QStringLiteral(" AND ")));
    return conditions;
}

std::optional<RowKey> WholeNumberKey(const std::vector<RowKey>& keys) {
    for (const RowKey& key : keys) {
        // The order of `keys` decides, so the primary key is preferred when it qualifies.
        if (key.integer) return key;
    }
    return std::nullopt;
}

}  // namespace tablemill
