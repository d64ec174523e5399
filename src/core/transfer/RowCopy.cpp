/*
 * Copies one table's rows from a source session to a destination. CopyRows first offers the table
 * to the key-range copy; when that declines, it counts the rows, opens a streamed SELECT from
 * BuildSelectStatement, derives a ColumnForm per returned column, and hands the stream either to
 * several writer sessions (CopyInParallel) or to one BatchWriter (CopyThroughOne). In both paths a
 * RowReader delivers the result in blocks of about 1 MiB, each row read is added to the digests,
 * and EndReading closes the result and calls `sourceRead` so the source session may serve another
 * table. How the copy ended is recorded in RowCopyResult::end.
 */
#include "RowCopy.h"

#include <vector>

#include "ParallelWriters.h"
#include "RangeCopy.h"
#include "RowDigests.h"
#include "RowReader.h"
#include "SchemaCopy.h"
#include "SendLog.h"
#include "SqlText.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {

// Rows travel from the reading thread in blocks of about this size.
constexpr qsizetype kBlockBytes = 1 << 20;

// The character set a text column's own bytes travel in; empty where utf8mb4 carries it.
QString OwnCharset(const ColumnDescription& description, qsizetype column) {
    // QList::value gives an empty collation for a column past the list's end, which yields no
    // charset of its own.
    const QString charset = CharsetOfCollation(description.collations.value(column));
    return TravelsAsOwnBytes(charset) ? charset : QString();
}

bool StopRequested(const RowCopySettings& settings) {
    return settings.stop && settings.stop->load(std::memory_order_relaxed);
}

// The source has given this table all it will: its result is closed, and whoever waits for
// the session may have it.
void EndReading(SendLog& log, const QString& table, RowSet& rows, const RowCopySettings& settings) {
    // The result may never have been opened when OpenRows failed, so it is closed only if open;
    // `sourceRead` is called either way.
    if (rows.isOpen()) log.attempt(SendOperation::RowsClose, table, [&] { rows.close(); });
    if (settings.sourceRead) settings.sourceRead();
}

// A row set that cannot be read ends the loop once its failure has been told.
void TellReadFailure(SendLog& log, const QString& table, const RowReader& reader,
                     RowCopyResult& result) {
    if (const RowReader::Failure* failure = reader.failure()) {
        // The stored exception is rethrown inside `attempt` so the log records it like any other
        // failed operation.
        log.attempt(failure->operation, table, [&] { std::rethrow_exception(failure->error); });
        result.end = RowCopyResult::End::ReadFailed;
    }
}

void CopyInParallel(SendLog& log, const QString& table, RowSet& rows,
                    const std::vector<DatabaseSession*>& writers, const QString& target,
                    const std::vector<ColumnForm>& forms, const QString& columnList,
                    const RowCopySettings& settings, RowCopyResult& result) {
    std::vector<FieldValue> values(forms.size());
    ParallelWriteResult written;
    {
        // The third argument grows with the writer count: four writers give 2 + 2 × 4 = 10.
        RowReader reader(rows, kBlockBytes, 2 + 2 * static_cast<int>(writers.size()));
        written =
            WriteInParallel(reader, writers, target, forms, settings.transactional, settings.limits,
                            columnList, [&](const RowBlock& block, qint64 read) {
                                // Digests are taken from each block as it is read, before it is
                                // written, reusing one values buffer.
                                if (settings.digests) {
                                    for (int r = 0; r < block.rows(); ++r) {
                                        for (int c = 0; c < block.columns(); ++c)
                                            values[static_cast<size_t>(c)] = block.value(r, c);
                                        settings.digests->add(values.data(), block.columns());
                                    }
                                }
                                log.rowsRead(table, read);
                                // Returning false asks WriteInParallel to stop once a stop has
                                // been requested.
                                return !StopRequested(settings);
                            });
        // The reader is stopped and its failure told before it is destroyed at the end of this
        // scope.
        reader.stop();
        TellReadFailure(log, table, reader, result);
    }
    result.rowsRead = written.rowsRead;
    result.rowsWritten = written.rowsWritten;
    result.bytesWritten = written.bytesWritten;
    log.rowsWritten(table, result.rowsWritten, result.bytesWritten);
    // A stop takes precedence over a refusal when both happened.
    if (written.stopped) {
        result.end = RowCopyResult::End::Stopped;
    } else if (written.refused) {
        result.end = RowCopyResult::End::RefusedInParallel;
        result.failure = written.failure;
    }
}

}  // namespace

// Prefix matching also covers forms such as "float(7,3)", "double precision" or "double unsigned".
bool IsFloatingType(const QString& type) {
    return type.startsWith(QLatin1String("float"), Qt::CaseInsensitive) ||
           type.startsWith(QLatin1String("double"), Qt::CaseInsensitive);
}

QString BuildSelectStatement(const QString& table, const ColumnDescription& description,
                             bool castAsDouble, bool storedOnly, const QString& where) {
    // `named` decides whether SELECT * is enough; a table of plain INT and utf8mb4 VARCHAR columns
    // with none hidden reads as "SELECT * FROM `t`", while one FLOAT column makes every column
    // named.
    bool named = description.anyHidden() || (storedOnly && description.generated.contains(true));
    for (qsizetype i = 0; i < description.names.size() && !named; ++i)
        named = IsFloatingType(description.types[i]) || !OwnCharset(description, i).isEmpty();
    const QString from = QStringLiteral(" FROM ") + QuoteIdentifier(table) + WhereClause(where);
    if (!named) return QStringLiteral("SELECT *") + from;
    QStringList columns;
    for (qsizetype i = 0; i < description.names.size(); ++i) {
        if (storedOnly && description.generated.value(i)) continue;
        const QString name = QuoteIdentifier(description.names[i]);
        // A column with its own charset is cast to BINARY before the floating check applies.
        if (!OwnCharset(description, i).isEmpty())
            columns.append(QStringLiteral("CAST(%1 AS BINARY)").arg(name));
        else if (!IsFloatingType(description.types[i]))
            columns.append(name);
        else if (castAsDouble)
            columns.append(QStringLiteral("CAST(%1 AS DOUBLE)").arg(name));
        else
            columns.append(name + QStringLiteral(" * 1e0"));
    }
    return QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + from;
}

std::vector<ColumnForm> ColumnForms(const RowSet& rows, const ColumnDescription& description,
                                    bool storedOnly) {
    std::vector<ColumnForm> forms;
    qsizetype source = 0;
    // `i` walks the returned columns and `source` the described ones; skipping generated columns
    // keeps them aligned with the SELECT. For columns a, g (generated), b, result column 1 maps to
    // described column 2.
    for (int i = 0; i < rows.fieldCount(); ++i, ++source) {
        while (storedOnly && description.generated.value(source)) ++source;
        const QString charset = OwnCharset(description, source);
        if (!charset.isEmpty())
            forms.push_back(ColumnForm::Encoded(charset.toLatin1()));
        else
            forms.push_back(rows.column(i).binaryData ? LiteralForm::Bytes : LiteralForm::Text);
    }
    return forms;
}

// QList::value gives false past the list's end, so a column with no generated flag counts as
// stored.
QString StoredColumns(const ColumnDescription& description) {
    QStringList columns;
    for (qsizetype i = 0; i < description.names.size(); ++i) {
        if (!description.generated.value(i)) columns.append(QuoteIdentifier(description.names[i]));
    }
    return columns.join(QLatin1Char(','));
}

namespace {

// The source's count, then its rows as they stream; false when it refused (told to `log`).
bool OpenRows(SendLog& log, const RowRequest& request, RowSet& rows, RowCopyResult& result) {
    const RowCopySettings& settings = request.settings;
    // Both queries run inside one attempt, so a failing count or a failing SELECT each give false.
    return log.attempt(SendOperation::ReadRows, request.table, [&] {
        // The count uses the same WHERE as the read, so `expectedRows` matches the rows selected.
        RowSet count =
            request.source.query(QStringLiteral("SELECT COUNT(*) FROM ") +
                                     QuoteIdentifier(request.table) + WhereClause(settings.where),
                                 ResultMode::Buffered);
        result.expectedRows = count.field(0).text().toLongLong();
        rows = request.source.query(
            BuildSelectStatement(request.table, request.description, settings.castAsDouble,
                                 settings.fullStructure, settings.where),
            ResultMode::Streamed);
    });
}

// One session writes every row, in the source's order.
void CopyThroughOne(SendLog& log, const RowRequest& request, RowSet& rows,
                    std::vector<ColumnForm> forms, const QString& columnList,
                    RowCopyResult& result) {
    const RowCopySettings& settings = request.settings;
    const QString& table = request.table;
    const int columns = static_cast<int>(forms.size());
    BatchWriter writer(request.destination, request.target, std::move(forms),
                       settings.transactional, settings.limits, columnList);
    std::vector<FieldValue> values(static_cast<size_t>(columns));
    bool stopped = false;
    {
        RowReader reader(rows, kBlockBytes);
        while (const RowBlock* block = reader.next()) {
            // A stop request is checked before each row, so a stop takes effect within a block.
            for (int r = 0; r < block->rows() && !writer.stopped() && !stopped; ++r) {
                stopped = StopRequested(settings);
                if (stopped) break;
                for (int c = 0; c < columns; ++c)
                    values[static_cast<size_t>(c)] = block->value(r, c);
                ++result.rowsRead;
                if (settings.digests) settings.digests->add(values.data(), columns);
                // A false addRow means the writer stopped; the outer loop then breaks on
                // `writer.stopped()`.
                if (!writer.addRow(values.data())) break;
                log.rowsRead(table, result.rowsRead);
                // Written-row progress is told every 1024 rows read.
                if ((result.rowsRead & 1023) == 0)
                    log.rowsWritten(table, writer.rowsWritten(), writer.bytesWritten());
            }
            if (writer.stopped() || stopped) break;
        }
        reader.stop();
        TellReadFailure(log, table, reader, result);
    }
    // The source is released before `finish` writes the last buffered rows.
    EndReading(log, table, rows, settings);
    if (stopped) {
        // A stopped copy abandons what is buffered instead of finishing it.
        writer.abandon();
        result.end = RowCopyResult::End::Stopped;
    } else {
        writer.finish();
    }
    result.rowsWritten = writer.rowsWritten();
    result.bytesWritten = writer.bytesWritten();
    log.rowsWritten(table, result.rowsWritten, result.bytesWritten);
    // A writer that stopped without a stop request means the destination refused a row.
    if (writer.stopped() && !stopped) {
        result.end = RowCopyResult::End::Refused;
        result.failure = writer.failure();
    }
}

}  // namespace

RowCopyResult CopyRows(SendLog& log, const RowRequest& request) {
    if (std::optional<RowCopyResult> ranged = CopyInRanges(log, request)) return *ranged;
    const RowCopySettings& settings = request.settings;
    RowCopyResult result;
    RowSet rows;
    if (!OpenRows(log, request, rows, result)) {
        // EndReading still runs so `sourceRead` fires even when nothing could be read.
        EndReading(log, request.table, rows, settings);
        result.end = RowCopyResult::End::ReadFailed;
        return result;
    }
    log.rowsExpected(request.table, result.expectedRows);
    std::vector<ColumnForm> forms = ColumnForms(rows, request.description, settings.fullStructure);
    std::vector<DatabaseSession*> writers;
    // Writer sessions are opened only when the policy wants more than one for the counted rows.
    if (settings.writers.forTable(result.expectedRows) > 1 && settings.writerSessions)
        writers = settings.writerSessions();
    // With `fullStructure` this yields e.g. " (`a`,`b`)"; otherwise the INSERT names no columns.
    const QString columnList = settings.fullStructure
                                   ? QStringLiteral(" (%1)").arg(StoredColumns(request.description))
                                   : QString();
    // When at most one session comes back, the table is written through one session instead.
    if (writers.size() > 1) {
        CopyInParallel(log, request.table, rows, writers, request.target, forms, columnList,
                       settings, result);
        // Here the source is released only after every writer has ended.
        EndReading(log, request.table, rows, settings);
        return result;
    }
    CopyThroughOne(log, request, rows, std::move(forms), columnList, result);
    return result;
}

}  // namespace tablemill
