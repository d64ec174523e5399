#include "SchemaCopy.h"

#include "SendLog.h"
#include "SqlText.h"
#include "TransferSetup.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

void ReadColumnDescription(SendLog& log, DatabaseSession& source, const QString& table,
                           ColumnDescription& description) {
    const auto attempt = [&](SendOperation operation, const std::function<void()>& body) {
        return log.attempt(operation, table, body);
    };
    RowSet rows;
    // DESCRIBE's rows with each column's collation: what a column needs to keep its text.
    attempt(SendOperation::ReadColumns, [&] {
        rows = source.query(QStringLiteral("SHOW FULL COLUMNS FROM ") + QuoteIdentifier(table));
    });
    while (true) {
        bool atEnd = true;
        // A row set that cannot be read ends the loop once its failure has been shown.
        if (!attempt(SendOperation::ColumnsEnd, [&] { atEnd = rows.eof(); }) || atEnd) break;
        attempt(SendOperation::ColumnsRow, [&] {
            const QString name = rows.field(0).text();
            const QString type = rows.field(1).text();
            const FieldValue collation = rows.field(2);
            const QString extra = rows.field(6).text();
            description.names.append(name);
            description.types.append(type);
            description.collations.append(collation.isNull() ? QString() : collation.text());
            description.hidden.append(
                extra.contains(QLatin1String("INVISIBLE"), Qt::CaseInsensitive));
            // VIRTUAL GENERATED and STORED GENERATED; PERSISTENT on older MariaDB. MySQL's
            // DEFAULT_GENERATED is an ordinary column with an expression as its default.
            description.generated.append(
                extra.contains(QLatin1String("VIRTUAL"), Qt::CaseInsensitive) ||
                extra.contains(QLatin1String("STORED GENERATED"), Qt::CaseInsensitive) ||
                extra.contains(QLatin1String("PERSISTENT"), Qt::CaseInsensitive));
        });
        if (!attempt(SendOperation::ColumnsAdvance, [&] { rows.moveNext(); })) break;
    }
    if (rows.isOpen()) attempt(SendOperation::ColumnsClose, [&] { rows.close(); });
}

namespace {

// What a column needs beyond its type to hold the source's values on the destination.
QString ColumnClauses(const ColumnDescription& description, qsizetype i,
                      const DestinationDefaults& defaults) {
    QString clauses;
    const QString collation = description.collations.value(i);
    if (!collation.isEmpty() && collation.compare(defaults.collation, Qt::CaseInsensitive) != 0)
        clauses += QStringLiteral(" COLLATE ") + collation;
    if (!defaults.explicitTimestampDefaults &&
        description.types[i].startsWith(QLatin1String("timestamp"), Qt::CaseInsensitive))
        clauses += QStringLiteral(" NULL");
    return clauses;
}

}  // namespace

QString BuildCreateStatement(const QString& table, const ColumnDescription& description,
                             const DestinationDefaults* defaults) {
    QString sql = QStringLiteral("CREATE TABLE ") + QuoteIdentifier(table) + QLatin1Char('(');
    for (qsizetype i = 0; i < description.names.size(); ++i) {
        sql += QuoteIdentifier(description.names[i]) + QLatin1Char(' ') +
               UpperCaseType(description.types[i]);
        if (defaults) sql += ColumnClauses(description, i, *defaults);
        sql += QLatin1Char(',');
    }
    sql.chop(1);
    sql += QLatin1Char(')');
    return sql;
}

}  // namespace tablemill
