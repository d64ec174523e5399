#pragma once

#include <QtGlobal>

namespace tablemill {

// The one place that decides how many destination sessions write a table at once.
struct WriterPolicy {
    int asked = 0;  // SendOptions::writers; 0 chooses
    int destinationCores = 1;

    // A table this small is written through one session: the others would idle.
    static constexpr qint64 kParallelRows = 20000;

    // The sessions a send opens for its large tables: as asked, else one per two of the
    // destination's processors, at most 4 (a writer beside the server's other work pays only
    // where cores are to spare).
    int sessions() const { return asked > 0 ? asked : qBound(1, destinationCores / 2, 4); }
    // For a table of about `expectedRows` rows.
    int forTable(qint64 expectedRows) const {
        return expectedRows >= kParallelRows ? sessions() : 1;
    }
    // One session: the exact replay of a refused parallel copy.
    static WriterPolicy Single() { return {1, 1}; }
};

}  // namespace tablemill
