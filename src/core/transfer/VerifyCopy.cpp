#include "VerifyCopy.h"

#include <vector>

#include "RowDigests.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

qint64 CompareCopy(DatabaseSession& destination, const QString& select, RowDigests& sent,
                   StatementFailure& failure) {
    RowDigests arrived;
    const bool read = TryRun(failure, [&] {
        RowSet rows = destination.query(select, ResultMode::Streamed);
        const int columns = rows.fieldCount();
        std::vector<FieldValue> values(static_cast<size_t>(columns));
        for (; !rows.eof(); rows.moveNext()) {
            for (int c = 0; c < columns; ++c) values[static_cast<size_t>(c)] = rows.field(c);
            arrived.add(values.data(), columns);
        }
    });
    return read ? sent.differingRows(arrived) : -1;
}

StatementFailure DifferenceFailure(const QString& table, qint64 differing) {
    return {0, QStringLiteral("The copy of %1 does not match its source. Rows that differ: %2.")
                   .arg(table)
                   .arg(differing)};
}

}  // namespace tablemill
