#pragma once

#include <QString>
#include <atomic>

#include "StatementFailure.h"

namespace tablemill {

class DatabaseSession;
class RowDigests;

// What reading a copy back found.
struct CopyCheck {
    bool stopped = false;   // a stop request ended the reading
    qint64 differing = -1;  // rows that differ; -1 when the copy could not be read (`failure`)
    StatementFailure failure;
};

// Reads every row of a copy through `select` on `destination` and compares the rows' digests
// with those of the rows sent (`sent`, taken as they streamed past), stopping when `stop` is
// set.
CopyCheck CompareCopy(DatabaseSession& destination, const QString& select, RowDigests& sent,
                      const std::atomic<bool>* stop);

// Why a table whose copy differs from its source failed.
StatementFailure DifferenceFailure(const QString& table, qint64 differing);

}  // namespace tablemill
