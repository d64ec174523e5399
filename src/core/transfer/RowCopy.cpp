#include "RowCopy.h"

#include <vector>

#include "EventPump.h"
#include "ParallelWriters.h"
#include "RowDigests.h"
#include "RowReader.h"
#include "SchemaCopy.h"
#include "SendReport.h"
#include "SqlText.h"
#include "app/ErrorTrap.h"
#include "app/UserInterface.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {

// Rows travel from the reading thread in blocks of about this size.
constexpr qsizetype kBlockBytes = 1 << 20;

bool IsFloatingType(const QString& type) {
    return type.startsWith(QLatin1String("float"), Qt::CaseInsensitive) ||
           type.startsWith(QLatin1String("double"), Qt::CaseInsensitive);
}

// The character set a text column's own bytes travel in; empty where utf8mb4 carries it.
QString OwnCharset(const ColumnDescription& description, qsizetype column) {
    const QString charset = CharsetOfCollation(description.collations.value(column));
    return TravelsAsOwnBytes(charset) ? charset : QString();
}

bool StopRequested(const RowCopySettings& settings) {
    return settings.stop && settings.stop->load(std::memory_order_relaxed);
}

// The source has given this table all it will: its result is closed, and whoever waits for
// the session may have it.
void EndReading(ErrorTrap& trap, RowSet& rows, const RowCopySettings& settings) {
    if (rows.isOpen()) trap.step(222, [&] { rows.close(); });
    if (settings.sourceRead) settings.sourceRead();
}

void ReportRows(const RowCopySettings& settings, qint64 rows, qint64 bytes) {
    if (settings.observer) settings.observer->rowsWritten(rows, bytes);
}

void CopyInParallel(ErrorTrap& trap, UserInterface& ui, RowSet& rows,
                    const std::vector<DatabaseSession*>& writers, const QString& target,
                    const std::vector<ColumnForm>& forms, const QString& columnList,
                    const RowCopySettings& settings, RowCopyResult& result) {
    std::vector<FieldValue> values(forms.size());
    EventPump pump(ui);
    ParallelWriteResult written;
    {
        RowReader reader(rows, kBlockBytes, 2 + 2 * static_cast<int>(writers.size()));
        written = WriteInParallel(
            reader, writers, target, forms, settings.transactional, settings.limits, columnList,
            [&](const RowBlock& block, qint64 read) {
                if (settings.digests) {
                    for (int r = 0; r < block.rows(); ++r) {
                        for (int c = 0; c < block.columns(); ++c)
                            values[static_cast<size_t>(c)] = block.value(r, c);
                        settings.digests->add(values.data(), block.columns());
                    }
                }
                ui.setProgress(100.0 * static_cast<double>(read) /
                               static_cast<double>(qMax(result.expectedRows, read)));
                if (settings.observer) settings.observer->rowsRead(read);
                pump.tick();
                return !StopRequested(settings);
            });
        reader.stop();
        if (const RowReader::Failure* failure = reader.failure()) {
            trap.step(failure->step, [&] { std::rethrow_exception(failure->error); });
            result.end = RowCopyResult::End::ReadFailed;
        }
    }
    result.rowsRead = written.rowsRead;
    result.rowsWritten = written.rowsWritten;
    result.bytesWritten = written.bytesWritten;
    ReportRows(settings, result.rowsWritten, result.bytesWritten);
    if (written.stopped) {
        result.end = RowCopyResult::End::Stopped;
    } else if (written.refused) {
        result.end = RowCopyResult::End::RefusedInParallel;
        result.failure = written.failure;
    }
}

}  // namespace

QString BuildSelectStatement(const QString& table, const ColumnDescription& description,
                             bool castAsDouble, bool storedOnly) {
    bool named = description.anyHidden() || (storedOnly && description.generated.contains(true));
    for (qsizetype i = 0; i < description.names.size() && !named; ++i)
        named = IsFloatingType(description.types[i]) || !OwnCharset(description, i).isEmpty();
    const QString from = QStringLiteral(" FROM ") + QuoteIdentifier(table);
    if (!named) return QStringLiteral("SELECT *") + from;
    QStringList columns;
    for (qsizetype i = 0; i < description.names.size(); ++i) {
        if (storedOnly && description.generated.value(i)) continue;
        const QString name = QuoteIdentifier(description.names[i]);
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

QString StoredColumns(const ColumnDescription& description) {
    QStringList columns;
    for (qsizetype i = 0; i < description.names.size(); ++i) {
        if (!description.generated.value(i)) columns.append(QuoteIdentifier(description.names[i]));
    }
    return columns.join(QLatin1Char(','));
}

RowCopyResult CopyRows(ErrorTrap& trap, UserInterface& ui, DatabaseSession& source,
                       DatabaseSession& destination, const QString& table, const QString& target,
                       const ColumnDescription& description, const RowCopySettings& settings) {
    RowCopyResult result;
    RowSet rows;
    const bool opened = trap.step(202, [&] {
        RowSet count = source.query(
            QStringLiteral("SELECT COUNT(*) FROM ") + QuoteIdentifier(table), ResultMode::Buffered);
        result.expectedRows = count.field(0).text().toLongLong();
        rows = source.query(
            BuildSelectStatement(table, description, settings.castAsDouble, settings.fullStructure),
            ResultMode::Streamed);
    });
    if (settings.observer && opened) settings.observer->rowsExpected(result.expectedRows);
    if (!opened) {
        EndReading(trap, rows, settings);
        result.end = RowCopyResult::End::ReadFailed;
        return result;
    }
    std::vector<ColumnForm> forms = ColumnForms(rows, description, settings.fullStructure);
    std::vector<DatabaseSession*> writers;
    if (settings.writers.forTable(result.expectedRows) > 1 && settings.writerSessions)
        writers = settings.writerSessions();
    const QString columnList = settings.fullStructure
                                   ? QStringLiteral(" (%1)").arg(StoredColumns(description))
                                   : QString();
    if (writers.size() > 1) {
        CopyInParallel(trap, ui, rows, writers, target, forms, columnList, settings, result);
        EndReading(trap, rows, settings);
        return result;
    }
    const int columns = static_cast<int>(forms.size());
    BatchWriter writer(destination, target, std::move(forms), settings.transactional,
                       settings.limits, columnList);
    EventPump pump(ui);
    std::vector<FieldValue> values(static_cast<size_t>(columns));
    bool stopped = false;
    {
        RowReader reader(rows, kBlockBytes);
        while (const RowBlock* block = reader.next()) {
            for (int r = 0; r < block->rows() && !writer.stopped(); ++r) {
                if (StopRequested(settings)) {
                    stopped = true;
                    break;
                }
                for (int c = 0; c < columns; ++c)
                    values[static_cast<size_t>(c)] = block->value(r, c);
                ++result.rowsRead;
                if (settings.digests) settings.digests->add(values.data(), columns);
                if (!writer.addRow(values.data())) break;
                ui.setProgress(100.0 * static_cast<double>(result.rowsRead) /
                               static_cast<double>(qMax(result.expectedRows, result.rowsRead)));
                if (settings.observer && (result.rowsRead & 1023) == 0) {
                    settings.observer->rowsRead(result.rowsRead);
                    settings.observer->rowsWritten(writer.rowsWritten(), writer.bytesWritten());
                }
                pump.tick();
            }
            if (writer.stopped() || stopped) break;
        }
        reader.stop();
        // A row set that cannot be read ends the loop once its failure has been shown.
        if (const RowReader::Failure* failure = reader.failure()) {
            trap.step(failure->step, [&] { std::rethrow_exception(failure->error); });
            result.end = RowCopyResult::End::ReadFailed;
        }
    }
    EndReading(trap, rows, settings);
    if (stopped) {
        writer.abandon();
        result.end = RowCopyResult::End::Stopped;
    } else {
        writer.finish();
    }
    result.rowsWritten = writer.rowsWritten();
    result.bytesWritten = writer.bytesWritten();
    if (settings.observer) settings.observer->rowsWritten(result.rowsWritten, result.bytesWritten);
    if (writer.stopped() && !stopped) {
        if (result.expectedRows > 0) ui.setProgress(100.0);
        result.end = RowCopyResult::End::Refused;
        result.failure = writer.failure();
    }
    return result;
}

}  // namespace tablemill
