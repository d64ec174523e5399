#pragma once

#include <QString>
#include <QStringList>

namespace tablemill {

class DatabaseSession;
class SendLog;

// The column names and types of one table, in the table's column order. Types are kept as the
// server spells them; the create statement upper-cases them.
struct ColumnDescription {
    QStringList names;
    QStringList types;
    // Per column: its collation (null for columns that hold no text), whether SELECT *
    // leaves it out (an INVISIBLE column) and whether the server computes it (a generated one).
    QStringList collations;
    QList<bool> hidden;
    QList<bool> generated;

    void clear() {
        names.clear();
        types.clear();
        collations.clear();
        hidden.clear();
        generated.clear();
    }
    bool anyHidden() const { return hidden.contains(true); }
};

struct DestinationDefaults;

// Reads the DESCRIBE rows of `table` through `source` into `description`. Failures are told to
// `log`, and reading goes on where it can; a row set that cannot be read is told once.
void ReadColumnDescription(SendLog& log, DatabaseSession& source, const QString& table,
                           ColumnDescription& description);

// CREATE TABLE `name`(`col` TYPE,...): names and types only, no keys, defaults or options.
// With the destination's defaults, a text column whose collation differs from what the
// destination would give it names its own (COLLATE x), and TIMESTAMP columns say NULL where
// the destination would make them NOT NULL, so every value the source holds fits.
QString BuildCreateStatement(const QString& table, const ColumnDescription& description,
                             const DestinationDefaults* defaults = nullptr);

}  // namespace tablemill
