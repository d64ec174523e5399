#pragma once

#include <QtGlobal>

namespace tablemill {

// The one place that decides how many destination sessions write a table at once, and how
// many tables a send writes at once.
struct WriterPolicy {
    int asked = 0;  // SendOptions::writers; 0 chooses
    int destinationCores = 1;
    int askedTables = 1;  // SendOptions::jobs; 0 chooses

    // A table this small is written through one session: the others would idle.
    static constexpr qint64 kParallelRows = 20000;

    // What the destination's processors carry: one writer per two of them, at most 4 (a writer
    // beside the server's other work pays only where cores are to spare).
    int estimate() const { return qBound(1, destinationCores / 2, 4); }
    // Tables written at once: as asked, else the estimate.
    int tablesAtOnce() const { return askedTables > 0 ? askedTables : estimate(); }
    // The sessions a send opens for each large table: as asked, else the estimate shared among
    // the tables written at once.
    int sessions() const { return asked > 0 ? asked : qMax(1, estimate() / tablesAtOnce()); }
    // For a table of about `expectedRows` rows.
    int forTable(qint64 expectedRows) const {
        return expectedRows >= kParallelRows ? sessions() : 1;
    }
    // One session: the exact replay of a refused parallel copy.
    static WriterPolicy Single() { return {1, 1, 1}; }
};

}  // namespace tablemill
