#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "WriterPolicy.h"

namespace tablemill {

// What a sync found between a table and its copy, row by row.
struct SyncCounts {
    qint64 inserted = 0;   // rows the copy lacked
    qint64 updated = 0;    // rows whose values differed
    qint64 deleted = 0;    // rows the source no longer has
    qint64 unchanged = 0;  // rows that were already the same
};

// The phases a table goes through, in this order; a plan lists those its table needs.
enum class Phase {
    Compare,      // a sync: the copy is compared with the source by key ranges, and only the
                  // rows that differ are written
    Resume,       // the copy a broken send left beside the table is compared with the source
                  // by key ranges and completed, instead of Create and Rows
    Create,       // the copy is made: under the table's name, or beside the table it replaces
    Rows,         // every row is read and written
    Keys,         // secondary keys, built once over all the rows
    Check,        // a session that wrote none of the rows counts them
    Verify,       // every row is read back and compared
    PutInPlace,   // the complete copy takes the old table's place
    Triggers,     // the source table's triggers, once the copy is in place
    ForeignKeys,  // once every table of the send exists
};

QString PhaseName(Phase phase);

// What a send does with one table, decided from the request and the two databases before
// anything of the table is written. The dry run prints it; the send runs it.
struct TablePlan {
    QString table;
    QString target;  // the copy's name: the table's own, or the one the request gives
    // The destination lists a table of that name: the overwrite decider is asked, and a Yes
    // builds the copy beside it.
    bool listed = false;
    bool view = false;     // made again as a view: no rows of its own
    QString create;        // the statement that makes the copy, under its name
    QString where;         // the condition the rows are read under; empty: every row
    WriterPolicy writers;  // how many sessions write it, by its size
    // A sync asked for where the table is copied whole instead: why ("its columns differ").
    QString wholeBecause;
    // A dry run of a sync: what the sync would change.
    std::optional<SyncCounts> changes;
    std::vector<Phase> phases;

    QStringList phaseNames() const;
    bool has(Phase phase) const;
};

}  // namespace tablemill
