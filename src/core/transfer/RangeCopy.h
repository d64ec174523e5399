#pragma once

#include <optional>

#include "RowCopy.h"

namespace tablemill {

// Copies a large table with a split key through several writers that do not fight: its rows
// are cut into key ranges, and each writer reads its ranges through a source session of its
// own (`RowCopySettings::readers`, which see the send's moment) and writes them in a
// transaction of its own, so that no writer waits for another's rows and, where the target
// has the key, each inserts into its own part of the index. Empty when the table is small,
// has no split key, or fewer than two readers and writers are at hand: nothing has been
// written then, and the caller copies the table the one-session way. A refused row ends every
// writer with RefusedInParallel, for the caller to write the table again the exact way.
std::optional<RowCopyResult> CopyInRanges(SendLog& log, const RowRequest& request);

}  // namespace tablemill
