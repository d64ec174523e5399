#pragma once

#include <QString>

#include "ExecuteSQL.h"

namespace tablemill {

class DatabaseSession;
class RowDigests;

// Reads every row of a copy through `select` on `destination` and compares the rows' digests
// with those of the rows sent (`sent`, taken as they streamed past). Returns the number of rows
// that differ, or -1 with `failure` set when the copy cannot be read.
qint64 CompareCopy(DatabaseSession& destination, const QString& select, RowDigests& sent,
                   StatementFailure& failure);

// Why a table whose copy differs from its source failed.
StatementFailure DifferenceFailure(const QString& table, qint64 differing);

}  // namespace tablemill
