/*
 * Keeps two records as tables are copied: the set of tables read inside the snapshot, and the
 * queued statement that adds each table's foreign keys. addAll runs the queued statements in copy
 * order and removes each one that succeeds, so after a refusal pending() lists exactly the tables
 * still waiting.
 */
#include "ForeignKeys.h"

#include "TableDefinition.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

void ForeignKeys::copied(const QString& table, const TableDefinition& definition, bool consistent) {
    // A table counts as consistent only when the caller says so.
    if (consistent) consistent_.insert(table);
    const QString statement = definition.addForeignKeys(table);
    // A table without foreign keys is never queued.
    if (!statement.isEmpty()) {
        tables_.push_back({table, statement, definition.referencedTables(),
                           definition.referencesOtherDatabase()});
    }
}

bool ForeignKeys::addAll(DatabaseSession& destination, QString& failedTable,
                         StatementFailure& failure) {
    while (!tables_.empty()) {
        const Table& table = tables_.front();
        // Checks are skipped only when the table and every table it references were read in the
        // snapshot and no key reaches another database. For example, if A references B and B was
        // read outside the snapshot, A's keys are checked.
        bool agree = !table.otherDatabase && consistent_.contains(table.name);
        for (const QString& referenced : table.referenced)
            agree = agree && consistent_.contains(referenced);
        bool added = false;
        if (agree) {
            StatementFailure restored;
            // The session's own setting is saved in a user variable first, so the restore at the
            // next step puts it back as it was.
            added = TryExecute(destination,
                               "SET @tablemill_checks = @@foreign_key_checks, "
                               "foreign_key_checks = 0",
                               failure) &&
                    TryExecute(destination, QByteArrayView(table.statement.toUtf8()), failure);
            // This runs even when the add failed, and its own failure goes to `restored`, so
            // `failure` keeps the add's refusal.
            TryExecute(destination, "SET foreign_key_checks = @tablemill_checks", restored);
        } else {
            added = TryExecute(destination, QByteArrayView(table.statement.toUtf8()), failure);
        }
        if (!added) {
            failedTable = table.name;
            return false;
        }
        // Only a key set that was added leaves the queue, so a later call starts again at the
        // refused table.
        tables_.erase(tables_.begin());
    }
    return true;
}

QStringList ForeignKeys::pending() const {
    QStringList names;
    for (const Table& table : tables_) names.append(table.name);
    return names;
}

}  // namespace tablemill
