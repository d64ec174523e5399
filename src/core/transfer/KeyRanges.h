#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tablemill {

class DatabaseSession;

// The column a table's rows are split on: the first column of its primary key, else of a
// unique key whose columns are all NOT NULL. Being NOT NULL, every row falls in exactly one of
// the ranges below.
struct SplitKey {
    QString column;
    bool integer = false;  // ranges of equal width; otherwise of about equal row counts
};

// The columns of a unique key whose columns are all NOT NULL, in the key's order: a row's
// identity.
struct RowKey {
    QStringList columns;
    bool integer = false;  // the first column holds whole numbers
    bool ordered = false;  // the first column's values compare without rounding
};

// `table`'s keys that tell each row apart (every column NOT NULL), its primary key first.
std::vector<RowKey> FindRowKeys(DatabaseSession& session, const QString& table);
// The first of `keys` whose first column holds whole numbers: what a sync and a resume cut into
// ranges. None when no key does.
std::optional<RowKey> WholeNumberKey(const std::vector<RowKey>& keys);

// The source table's split key; empty when it has none of a type that splits.
std::optional<SplitKey> FindSplitKey(DatabaseSession& source, const QString& table);

// Conditions on `key` that together hold for every row exactly once, about `ranges` of them
// (fewer for a table with fewer distinct values): a row belongs to the first range whose upper
// bound it is below, so the ranges cannot overlap whatever the column's comparison rules.
// `where`: the send's own condition, which the bounds are taken under; `rows`: the count of
// the rows it holds for. Throws DatabaseError.
QStringList SplitConditions(DatabaseSession& source, const QString& table, const SplitKey& key,
                            const QString& where, qint64 rows, int ranges);

}  // namespace tablemill
