#pragma once

#include <QString>

#include "KeyRanges.h"
#include "RowCopy.h"
#include "RowDigestSql.h"
#include "SendPlan.h"

namespace tablemill {

// What a sync compares and changes.
struct SyncRequest {
    DatabaseSession& source;
    DatabaseSession& destination;
    const QString& table;                  // in the source
    const QString& target;                 // in the destination: brought to the source's rows
    const ColumnDescription& description;  // the columns of both
    const RowKey& key;                     // the source's identity; its first column whole numbers
    // A range that differs is compared row by row (the target has the key, so each row is
    // found by it); otherwise it is emptied and written again whole (a copy without keys).
    bool rowByRow = true;
    bool dryRun = false;  // counts only: nothing is written
    DigestFunction digest = DigestFunction::Crc;
    // How rows are read and written; its `where` limits the source's rows.
    const RowCopySettings& rows;
};

struct SyncResult {
    enum class End { Complete, Refused, ReadFailed, Stopped };
    End end = End::Complete;
    SyncCounts counts;
    qint64 sourceRows = 0;  // what the target holds once the sync is complete
    qint64 bytesWritten = 0;
    StatementFailure failure;
};

// Brings the target's rows to the source's. Each server digests ranges of the key's first
// column (unchanged rows never cross the line), the ranges that differ are compared row by row
// (or emptied), and only rows that differ are read and written, a range in one transaction:
// rows the target lacks are inserted, rows that differ replaced, rows the source lacks deleted.
SyncResult SyncRows(SendLog& log, const SyncRequest& request);

}  // namespace tablemill
