#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "BatchWriter.h"

namespace tablemill {

class DatabaseSession;
class RowBlock;
class RowReader;

// What a parallel write of one table came to.
struct ParallelWriteResult {
    bool refused = false;  // a writer's statement was refused: `failure`
    bool stopped = false;  // a stop request ended the write
    qint64 rowsRead = 0;
    qint64 rowsWritten = 0;
    qint64 bytesWritten = 0;
    StatementFailure failure;
};

// Writes the blocks `reader` yields into `target` through several destination sessions at
// once, each with a BatchWriter and a transaction of its own, so the destination uses more
// than one core and a batch is built while others execute. The rows arrive in another order
// than one writer would give them. A refusal stops every writer; what they committed stays,
// so the caller writes the table again the exact way. `poll` sees each block on the calling
// thread before the writers do, with the rows read so far; it returns false to stop.
// `columns` is the BatchWriter's column list.
ParallelWriteResult WriteInParallel(
    RowReader& reader, const std::vector<DatabaseSession*>& sessions, const QString& target,
    const std::vector<ColumnForm>& forms, bool transactional, bool backslashEscapes,
    const BatchWriter::Limits& limits, const QString& columns,
    const std::function<bool(const RowBlock& block, qint64 rowsRead)>& poll);

}  // namespace tablemill
