#pragma once

#include <QString>
#include <QStringList>

namespace tablemill {

class DatabaseSession;
class ErrorTrap;
class UserInterface;

// The column names and types of one table, in the table's column order. Types are kept as the
// server spells them; the create statement upper-cases them.
struct ColumnDescription {
    QStringList names;
    QStringList types;

    void clear() {
        names.clear();
        types.clear();
    }
};

// Reads the DESCRIBE rows of `table` through `source` into `description`. Failures go to the
// handler's trap (steps 166 to 182); a row set that cannot be read is reported once.
void ReadColumnDescription(ErrorTrap& trap, UserInterface& ui, DatabaseSession& source,
                           const QString& table, ColumnDescription& description);

// CREATE TABLE `name`(`col` TYPE,...): names and types only, no keys, defaults or options.
QString BuildCreateStatement(const QString& table, const ColumnDescription& description);

}  // namespace tablemill
