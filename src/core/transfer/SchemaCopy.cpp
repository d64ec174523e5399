#include "SchemaCopy.h"

#include "SqlText.h"
#include "app/ErrorTrap.h"
#include "app/UserInterface.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

void ReadColumnDescription(ErrorTrap& trap, UserInterface& ui, DatabaseSession& source,
                           const QString& table, ColumnDescription& description) {
    RowSet rows;
    trap.step(166,
              [&] { rows = source.query(QStringLiteral("DESCRIBE ") + QuoteIdentifier(table)); });
    while (true) {
        bool atEnd = true;
        // A row set that cannot be read ends the loop once its failure has been shown.
        if (!trap.step(168, [&] { atEnd = rows.eof(); }) || atEnd) break;
        trap.step(170, [&] { ui.processEvents(); });
        trap.step(172, [&] {
            const QString name = rows.field(0).text();
            const QString type = rows.field(1).text();
            description.names.append(name);
            description.types.append(type);
        });
        if (!trap.step(178, [&] { rows.moveNext(); })) break;
    }
    if (rows.isOpen()) trap.step(182, [&] { rows.close(); });
}

QString BuildCreateStatement(const QString& table, const ColumnDescription& description) {
    QString sql = QStringLiteral("CREATE TABLE ") + QuoteIdentifier(table) + QLatin1Char('(');
    for (qsizetype i = 0; i < description.names.size(); ++i) {
        sql += QuoteIdentifier(description.names[i]) + QLatin1Char(' ') +
               UpperCaseType(description.types[i]) + QLatin1Char(',');
    }
    sql.chop(1);
    sql += QLatin1Char(')');
    return sql;
}

}  // namespace tablemill
