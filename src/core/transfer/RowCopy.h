#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <vector>

#include "BatchWriter.h"
#include "WriterPolicy.h"
#include "connection/RowSet.h"

namespace tablemill {

class DatabaseSession;
class RowDigests;
class SendLog;
struct ColumnDescription;

struct RowCopySettings {
    bool transactional = true;
    bool castAsDouble = true;  // the source runs CAST(... AS DOUBLE)
    BatchWriter::Limits limits;
    const std::atomic<bool>* stop = nullptr;
    QString where;  // a condition the source evaluates for each row; empty: every row
    // How many destination sessions write the table at once; `writerSessions` opens them
    // (empty when they cannot be opened).
    WriterPolicy writers = WriterPolicy::Single();
    std::function<std::vector<DatabaseSession*>()> writerSessions;
    // Further source sessions that read the table at the source session's moment: with them a
    // large table with a split key is read and written in key ranges (RangeCopy.h).
    std::vector<DatabaseSession*> readers;
    // The target has the source's own definition: its generated columns compute their values,
    // so they are neither read nor written, and the INSERT names its columns (INVISIBLE ones
    // too).
    bool fullStructure = false;
    // When set, every row read adds its digest here, for a verify after the copy.
    RowDigests* digests = nullptr;
    // Called once the source has given every row it will give (its result closed, the last
    // rows maybe still to write): another table may read the source session now.
    std::function<void()> sourceRead;
};

struct RowCopyResult {
    enum class End {
        Complete,  // every row read was written
        Refused,   // the destination refused a row: `failure`; the rows before it are written
        // A parallel write was refused: what the writers committed is in the table in no
        // particular order, so the table must be written again the exact way.
        RefusedInParallel,
        ReadFailed,  // reading the source failed (told to the log); the rows read are written
        Stopped,     // a stop request ended the copy; what was written is rolled back or kept
    };
    End end = End::Complete;
    qint64 rowsRead = 0;
    qint64 rowsWritten = 0;
    qint64 bytesWritten = 0;
    qint64 expectedRows = -1;  // the count taken before the copy, for progress only
    StatementFailure failure;
};

// FLOAT and DOUBLE columns: their values are binary fractions that text may round.
bool IsFloatingType(const QString& type);

// The SELECT that reads a table's rows. FLOAT columns are read as DOUBLE: the server prints a
// FLOAT with six digits, which does not parse back to the stored value. Servers without
// CAST(... AS DOUBLE) multiply by 1e0 instead, which is as exact (the sign of -0 included).
// Columns that SELECT * leaves out (INVISIBLE ones) are named. Text in a character set other
// than UTF-8 is read as its own bytes (CAST AS BINARY), never through Unicode. With
// `storedOnly`, generated columns are left out; with `where`, only the rows it holds for.
QString BuildSelectStatement(const QString& table, const ColumnDescription& description,
                             bool castAsDouble = true, bool storedOnly = false,
                             const QString& where = QString());

// How each column the SELECT above returns is written: text, binary, or text as its own bytes.
std::vector<ColumnForm> ColumnForms(const RowSet& rows, const ColumnDescription& description,
                                    bool storedOnly);

// The columns a copy of the source's own definition is written through: "`a`,`b`", every
// column but the generated ones.
QString StoredColumns(const ColumnDescription& description);

// What one table's rows are read from and written to.
struct RowRequest {
    DatabaseSession& source;
    DatabaseSession& destination;
    const QString& table;   // in the source
    const QString& target;  // in the destination
    const ColumnDescription& description;
    const RowCopySettings& settings;
};

// Streams every row of the request's table into its target, telling `log` how far it got.
// Reading failures are told to `log`; a refused row is not: the caller reports `failure`.
RowCopyResult CopyRows(SendLog& log, const RowRequest& request);

}  // namespace tablemill
