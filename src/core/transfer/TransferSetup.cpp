#include "TransferSetup.h"

#include <QStringList>

#include "SqlText.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {

// Where a session's database lives, as the server itself reports it: profile texts may name
// one server in several ways (localhost, 127.0.0.1, a host name).
QStringList DatabaseIdentity(DatabaseSession& session) {
    RowSet rows = session.query(
        QStringLiteral("SELECT @@hostname, @@port, @@datadir, @@server_id, DATABASE()"),
        ResultMode::Buffered);
    QStringList identity;
    for (int i = 0; i < rows.fieldCount(); ++i) {
        const FieldValue value = rows.field(i);
        identity.append(value.isNull() ? QStringLiteral("\x01NULL") : value.text());
    }
    return identity;
}

qint64 Number(DatabaseSession& session, const QString& sql) {
    RowSet rows = session.query(sql, ResultMode::Buffered);
    return rows.eof() ? 0 : rows.field(0).text().toLongLong();
}

constexpr qsizetype kStatementBytes = 4 << 20;
constexpr qsizetype kCommitBytes = 32 << 20;

}  // namespace

TransferSetup PrepareTransfer(DatabaseSession& source, DatabaseSession& destination,
                              int timeoutSeconds) {
    TransferSetup setup;
    setup.sameDatabase = DatabaseIdentity(source) == DatabaseIdentity(destination);
    // The source streams its rows while the destination writes; the server must wait for us.
    source.execute(QStringLiteral("SET SESSION net_write_timeout = %1").arg(timeoutSeconds));
    // Under STRICT_TRANS_TABLES a bad value in a later row of a multi-row INSERT into a
    // non-transactional table is adjusted with a warning, whereas a single-row INSERT refuses
    // it. STRICT_ALL_TABLES refuses it in both, so batching keeps the single-row outcome.
    destination.execute(QStringLiteral(
        "SET SESSION sql_mode = IF(FIND_IN_SET('STRICT_TRANS_TABLES', @@sql_mode) > 0, "
        "CONCAT(@@sql_mode, ',STRICT_ALL_TABLES'), @@sql_mode)"));
    setup.backslashEscapes = destination.backslashEscapes();
    const qint64 packet = Number(destination, QStringLiteral("SELECT @@max_allowed_packet"));
    setup.limits.packetBytes = static_cast<qsizetype>(packet);
    setup.limits.statementBytes = qMin<qsizetype>(kStatementBytes, packet / 2);
    setup.limits.commitBytes = kCommitBytes;
    return setup;
}

bool IsTransactional(DatabaseSession& destination, const QString& table, bool backslashEscapes) {
    const QByteArray name = table.toUtf8();
    QByteArray literal;
    AppendLiteral(literal, name.constData(), name.size(), false, LiteralForm::Text,
                  backslashEscapes);
    const QString sql = QStringLiteral(
                            "SELECT COUNT(*) FROM information_schema.TABLES t JOIN "
                            "information_schema.ENGINES e ON e.ENGINE = t.ENGINE WHERE "
                            "t.TABLE_SCHEMA = DATABASE() AND e.TRANSACTIONS = 'YES' AND "
                            "t.TABLE_NAME = ") +
                        QString::fromUtf8(literal);
    return Number(destination, sql) > 0;
}

}  // namespace tablemill
