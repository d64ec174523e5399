/*
 * Reads a copy back from the destination, digests each row, and counts the rows whose digests
 * differ from those taken while the rows were sent. `differing` stays -1 when the read fails or is
 * stopped.
 */
#include "VerifyCopy.h"

#include <vector>

#include "RowDigests.h"
#include "RowReader.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {
// Rows come in blocks of about this size, read on a thread of their own while these are hashed.
constexpr qsizetype kBlockBytes = 1 << 20;
}  // namespace

CopyCheck CompareCopy(DatabaseSession& destination, const QString& select, RowDigests& sent,
                      const std::atomic<bool>* stop) {
    CopyCheck check;
    RowDigests arrived;
    // TryRun turns a thrown error into `check.failure` and returns false.
    const bool read = TryRun(check.failure, [&] {
        RowSet rows = destination.query(select, ResultMode::Streamed);
        const int columns = rows.fieldCount();
        // A single value buffer is reused for every row.
        std::vector<FieldValue> values(static_cast<size_t>(columns));
        std::exception_ptr error;
        {
            RowReader reader(rows, kBlockBytes);
            while (const RowBlock* block = reader.next()) {
                // The stop flag is checked once per block, so a stop takes effect only between
                // blocks.
                if (stop && stop->load(std::memory_order_relaxed)) {
                    check.stopped = true;
                    break;
                }
                for (int r = 0; r < block->rows(); ++r) {
                    for (int c = 0; c < columns; ++c)
                        values[static_cast<size_t>(c)] = block->value(r, c);
                    arrived.add(values.data(), columns);
                }
            }
            reader.stop();
            // The reader's error is saved here and rethrown after the reader's scope has ended.
            if (const RowReader::Failure* failed = reader.failure()) error = failed->error;
        }
        // A read error that follows a stop is not reported.
        if (error && !check.stopped) std::rethrow_exception(error);
    });
    // Rows are compared only after the whole copy has been read.
    if (read && !check.stopped) check.differing = sent.differingRows(arrived);
    return check;
}

StatementFailure DifferenceFailure(const QString& table, qint64 differing) {
    return {0, QStringLiteral("The copy of %1 does not match its source. Rows that differ: %2.")
                   .arg(table)
                   .arg(differing)};
}

}  // namespace tablemill
