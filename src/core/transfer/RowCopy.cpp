#include "RowCopy.h"

#include <vector>

#include "EventPump.h"
#include "RowReader.h"
#include "SchemaCopy.h"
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

}  // namespace

QString BuildSelectStatement(const QString& table, const ColumnDescription& description) {
    bool anyFloating = false;
    for (const QString& type : description.types) anyFloating = anyFloating || IsFloatingType(type);
    if (!anyFloating) return QStringLiteral("SELECT * FROM ") + QuoteIdentifier(table);
    QStringList columns;
    for (qsizetype i = 0; i < description.names.size(); ++i) {
        const QString name = QuoteIdentifier(description.names[i]);
        columns.append(IsFloatingType(description.types[i])
                           ? QStringLiteral("CAST(%1 AS DOUBLE)").arg(name)
                           : name);
    }
    return QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
           QuoteIdentifier(table);
}

bool CopyRows(ErrorTrap& trap, UserInterface& ui, DatabaseSession& source,
              DatabaseSession& destination, const QString& table,
              const ColumnDescription& description, const RowCopySettings& settings) {
    qint64 expected = 0;
    RowSet rows;
    trap.step(202, [&] {
        RowSet count = source.query(
            QStringLiteral("SELECT COUNT(*) FROM ") + QuoteIdentifier(table), ResultMode::Buffered);
        expected = count.field(0).text().toLongLong();
        rows = source.query(BuildSelectStatement(table, description), ResultMode::Streamed);
    });
    std::vector<LiteralForm> forms;
    for (int i = 0; i < rows.fieldCount(); ++i) {
        forms.push_back(rows.column(i).binaryData ? LiteralForm::Bytes : LiteralForm::Text);
    }
    const int columns = static_cast<int>(forms.size());
    BatchWriter writer(destination, table, std::move(forms), settings.transactional,
                       settings.backslashEscapes, settings.limits);
    EventPump pump(ui);
    std::vector<FieldValue> values(static_cast<size_t>(columns));
    qint64 copied = 0;
    {
        RowReader reader(rows, kBlockBytes);
        while (const RowBlock* block = reader.next()) {
            for (int r = 0; r < block->rows() && !writer.stopped(); ++r) {
                for (int c = 0; c < columns; ++c)
                    values[static_cast<size_t>(c)] = block->value(r, c);
                if (!writer.addRow(values.data())) break;
                ++copied;
                ui.setProgress(100.0 * static_cast<double>(copied) /
                               static_cast<double>(qMax(expected, copied)));
                pump.tick();
            }
            if (writer.stopped()) break;
        }
        reader.stop();
        // A row set that cannot be read ends the loop once its failure has been shown.
        if (const RowReader::Failure* failure = reader.failure()) {
            trap.step(failure->step, [&] { std::rethrow_exception(failure->error); });
        }
    }
    writer.finish();
    if (rows.isOpen()) trap.step(222, [&] { rows.close(); });
    if (!writer.stopped()) return true;
    if (expected > 0) ui.setProgress(100.0);
    ShowRuntimeError(ui, writer.failure());
    return false;
}

}  // namespace tablemill
