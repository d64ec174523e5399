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

qint64 CompareCopy(DatabaseSession& destination, const QString& select, RowDigests& sent,
                   StatementFailure& failure) {
    RowDigests arrived;
    const bool read = TryRun(failure, [&] {
        RowSet rows = destination.query(select, ResultMode::Streamed);
        const int columns = rows.fieldCount();
        std::vector<FieldValue> values(static_cast<size_t>(columns));
        std::exception_ptr error;
        {
            RowReader reader(rows, kBlockBytes);
            while (const RowBlock* block = reader.next()) {
                for (int r = 0; r < block->rows(); ++r) {
                    for (int c = 0; c < columns; ++c)
                        values[static_cast<size_t>(c)] = block->value(r, c);
                    arrived.add(values.data(), columns);
                }
            }
            if (const RowReader::Failure* stopped = reader.failure()) error = stopped->error;
        }
        if (error) std::rethrow_exception(error);
    });
    return read ? sent.differingRows(arrived) : -1;
}

StatementFailure DifferenceFailure(const QString& table, qint64 differing) {
    return {0, QStringLiteral("The copy of %1 does not match its source. Rows that differ: %2.")
                   .arg(table)
                   .arg(differing)};
}

}  // namespace tablemill
