#pragma once

#include <QtGlobal>

namespace tablemill {

// The one place that decides how many destination sessions write a table at once, and how
// many tables a send writes at once.
struct WriterPolicy {
    int asked = 0;  // SendOptions::writers; 0 chooses
    int destinationCores = 1;
    int askedTables = 1;  // SendOptions::jobs; 0 chooses
    // The copies have the source's keys (the full structure), so writers fed by key ranges
    // each insert into a part of the index of their own.
    bool keyedTargets = false;
    // A round trip to the destination takes a millisecond or more: a small table's send waits
    // on the line far longer than either server works on it.
    bool farDestination = false;

    // A table this small is written through one session: the others would idle.
    static constexpr qint64 kParallelRows = 20000;

    // Chosen from bench/transfer on two cores shared by both servers. Writers fed by key ranges
    // into a keyed copy cost the destination about what one writer costs and fill its idle
    // time: one per core (at most 4). Writers into a copy without keys all append at the same
    // end of one index and cost a third more: one per two cores beside the server's other work
    // (at most 4), shared among the tables written at once.
    int perCore() const { return qBound(1, destinationCores, 4); }
    int estimate() const { return qBound(1, destinationCores / 2, 4); }
    // Tables written at once. A small table's send mostly waits: on the disk for its CREATE,
    // on the line for each statement, so four at once beat one per core even on two cores
    // (bench/transfer, 2,000 small tables: 14.7 s one at a time, 8.4 s two, 6.6 s four); beside
    // a far destination the waits are longer and more tables hide them.
    static constexpr int kTablesAtOnce = 4;
    static constexpr int kFarTablesAtOnce = 8;
    // As asked, else as above.
    int tablesAtOnce() const {
        if (askedTables > 0) return askedTables;
        return farDestination ? kFarTablesAtOnce : kTablesAtOnce;
    }
    // The sessions a send opens for each large table: as asked, else as above.
    int sessions() const {
        if (asked > 0) return asked;
        return keyedTargets ? perCore() : qMax(1, estimate() / tablesAtOnce());
    }
    // For a table of about `expectedRows` rows.
    int forTable(qint64 expectedRows) const {
        return expectedRows >= kParallelRows ? sessions() : 1;
    }
    // One session: the exact replay of a refused parallel copy.
    static WriterPolicy Single() { return {1, 1, 1, false, false}; }
};

}  // namespace tablemill
