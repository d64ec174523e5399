#include "RowDigestSql.h"

#include <QRegularExpression>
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

// Types whose text is plain ASCII the server spells the same way for the same value: read as
// they are, without the cost of a cast.
bool SpelledExactly(const QString& type) {
    static const QRegularExpression kPlain(
        QStringLiteral("^(tinyint|smallint|mediumint|int|bigint|decimal|date|datetime|timestamp|"
                       "time|year)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return kPlain.match(type).hasMatch();
}

// The value's bytes: text and binary values as they are stored, a floating value as the
// shortest text of its exact bits (with the sign that text drops from a negative zero, where
// the server may store one), numbers and times as the server spells them.
QString ValueBytes(const ColumnDescription& description, qsizetype column, bool signedZero) {
    const QString name = QuoteIdentifier(description.names[column]);
    const QString& type = description.types[column];
    if (IsFloatingType(type)) {
        return signedZero ? QStringLiteral(
                                "CONCAT(%1 * 1e0, IF(%1 = 0 AND ATAN2(%1, -1) < 0, "
                                "'-', ''))")
                                .arg(name)
                          : QStringLiteral("%1 * 1e0").arg(name);
    }
    if (SpelledExactly(type)) return name;
    return QStringLiteral("CAST(%1 AS BINARY)").arg(name);
}

}  // namespace

DigestFunction CommonDigestFunction(DatabaseSession& source, DatabaseSession& destination) {
    return HasCrc32c(source) && HasCrc32c(destination) ? DigestFunction::Crc : DigestFunction::Md5;
}

QString RowDigestExpression(const ColumnDescription& description, DigestFunction function) {
    // Each text or binary value quoted, NULL as the bare word: QUOTE escapes the quote, so the
    // joined text tells where each value ends whatever bytes it holds, and NULL from ''. CRC32C
    // comes only with MariaDB, which stores no negative zero.
    QStringList values;
    for (qsizetype i = 0; i < description.names.size(); ++i) {
        if (description.generated.value(i)) continue;  // computed from the others
        const QString bytes = ValueBytes(description, i, function == DigestFunction::Md5);
        // A number's or a time's text holds no comma and is never N: it needs no quotes.
        const QString& type = description.types[i];
        const bool plain = SpelledExactly(type) || IsFloatingType(type);
        values.append(
            (plain ? QStringLiteral("IFNULL(%1, 'N')") : QStringLiteral("QUOTE(%1)")).arg(bytes));
    }
    const QString row = QStringLiteral("CONCAT_WS(',', %1)").arg(values.join(QLatin1Char(',')));
    if (function == DigestFunction::Crc)
        return QStringLiteral("(CRC32(%1) << 32 | CRC32C(%1))").arg(row);
    return QStringLiteral("CAST(CONV(LEFT(MD5(%1), 16), 16, 10) AS UNSIGNED)").arg(row);
}

}  // namespace tablemill
