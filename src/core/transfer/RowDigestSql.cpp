#include "RowDigestSql.h"

#include <QStringList>

#include "RowCopy.h"
#include "SchemaCopy.h"
#include "SqlText.h"
#include "StatementFailure.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {

// CRC32C came with MariaDB 10.8; MySQL has none.
bool HasCrc32c(DatabaseSession& session) {
    StatementFailure failure;
    return TryRun(
        failure, [&] { session.query(QStringLiteral("SELECT CRC32C('')"), ResultMode::Buffered); });
}

// The value's bytes: a floating value as the shortest text of its exact bits, with the sign
// that text drops from a negative zero.
QString ValueBytes(const ColumnDescription& description, qsizetype column) {
    const QString name = QuoteIdentifier(description.names[column]);
    if (IsFloatingType(description.types[column]))
        return QStringLiteral("CONCAT(%1 * 1e0, IF(%1 = 0 AND ATAN2(%1, -1) < 0, '-', ''))")
            .arg(name);
    return QStringLiteral("CAST(%1 AS BINARY)").arg(name);
}

}  // namespace

DigestFunction CommonDigestFunction(DatabaseSession& source, DatabaseSession& destination) {
    return HasCrc32c(source) && HasCrc32c(destination) ? DigestFunction::Crc : DigestFunction::Md5;
}

QString RowDigestExpression(const ColumnDescription& description, DigestFunction function) {
    // The values joined by NUL, then every value's length (or n for NULL): the lengths tell
    // where each value ends whatever bytes it holds, and NULL from ''.
    QStringList values;
    QStringList lengths;
    for (qsizetype i = 0; i < description.names.size(); ++i) {
        if (description.generated.value(i)) continue;  // computed from the others
        const QString bytes = ValueBytes(description, i);
        values.append(bytes);
        lengths.append(QStringLiteral("IFNULL(LENGTH(%1), 'n')").arg(bytes));
    }
    const QString row = QStringLiteral("CONCAT_WS(0x00, %1, CONCAT_WS(',', %2))")
                            .arg(values.join(QLatin1Char(',')), lengths.join(QLatin1Char(',')));
    if (function == DigestFunction::Crc)
        return QStringLiteral("(CRC32(%1) << 32 | CRC32C(%1))").arg(row);
    return QStringLiteral("CAST(CONV(LEFT(MD5(%1), 16), 16, 10) AS UNSIGNED)").arg(row);
}

}  // namespace tablemill
