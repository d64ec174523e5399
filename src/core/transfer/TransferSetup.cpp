#include "TransferSetup.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "SqlText.h"
#include "connection/DatabaseError.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {

constexpr unsigned kUnknownSystemVariable = 1193;
constexpr unsigned kReadOnlyVariable = 1238;
constexpr unsigned kNeedsPrivilege = 1227;
constexpr qsizetype kStatementBytes = 4 << 20;
constexpr qsizetype kCommitBytes = 4 << 20;
constexpr int kIdleSeconds = 31536000;  // the longest wait_timeout a server takes

// Runs a SET that older servers or other products may not know, or keep read-only or for
// privileged accounts; the caller reads back what holds.
void SetIfKnown(DatabaseSession& session, const QString& sql) {
    try {
        session.execute(sql);
    } catch (const DatabaseError& e) {
        if (e.number() != kUnknownSystemVariable && e.number() != kReadOnlyVariable &&
            e.number() != kNeedsPrivilege)
            throw;
    }
}

// The statement time limit is max_statement_time on MariaDB, max_execution_time on MySQL.
void LiftTimeLimits(DatabaseSession& session) {
    SetIfKnown(session, session.isMariaDB() ? QStringLiteral("SET SESSION max_statement_time = 0")
                                            : QStringLiteral("SET SESSION max_execution_time = 0"));
}

// MySQL has CAST(... AS DOUBLE) from 8.0.17 on; MariaDB has had it since 10.4.
bool HasCastAsDouble(DatabaseSession& session) {
    static const QRegularExpression version(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch m = version.match(session.serverVersion());
    if (!m.hasMatch()) return false;
    const int number =
        m.captured(1).toInt() * 10000 + m.captured(2).toInt() * 100 + m.captured(3).toInt();
    return session.isMariaDB() ? number >= 100400 : number >= 80017;
}

// Both sessions reach one database of one server when a lock that one session holds is seen as
// held by that session from the other, and both name the same database. Look-alike servers
// (cloned machines, containers) share host names, ports and folders, but no locks.
// The shortest of three round trips of a statement the server does nothing for, in ms.
double RoundTripMs(DatabaseSession& session) {
    double shortest = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        session.execute(QByteArrayView("DO 0"));
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        shortest = i == 0 ? ms : qMin(shortest, ms);
    }
    return shortest;
}

bool SameDatabase(DatabaseSession& source, DatabaseSession& destination) {
    const QString lock =
        QStringLiteral("'tablemill-identity-%1'")
            .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    RowSet held = source.query(
        QStringLiteral("SELECT GET_LOCK(%1, 0), CONNECTION_ID(), DATABASE()").arg(lock),
        ResultMode::Buffered);
    const QString holder = held.field(1).text();
    const QString sourceDatabase = held.field(2).text();
    const bool sourceDatabaseIsNull = held.field(2).isNull();
    RowSet seen = destination.query(QStringLiteral("SELECT IS_USED_LOCK(%1), DATABASE()").arg(lock),
                                    ResultMode::Buffered);
    const bool same = !seen.field(0).isNull() && seen.field(0).text() == holder &&
                      seen.field(1).isNull() == sourceDatabaseIsNull &&
                      seen.field(1).text() == sourceDatabase;
    source.execute(QStringLiteral("DO RELEASE_LOCK(%1)").arg(lock));
    return same;
}

}  // namespace

void PinSourceSession(DatabaseSession& source, int timeoutSeconds) {
    source.setCharacterSet("utf8mb4");
    // Instants travel in UTC, so TIMESTAMP values neither shift between zones nor fold in a
    // daylight-saving hour. A global sql_select_limit would cut every read short (= DEFAULT
    // would take the global value back). The source streams its rows while the destination
    // writes: the server must wait for us. The source's mode must not pad or respell values,
    // and a definition it shows names everything in backquotes. A session also waits while
    // the other works or the user thinks over a question: a short global wait_timeout must not
    // end it.
    source.execute(QStringLiteral("SET SESSION time_zone = '+00:00', "
                                  "sql_select_limit = 18446744073709551615, "
                                  "sql_mode = 'NO_ENGINE_SUBSTITUTION', net_write_timeout = %1, "
                                  "wait_timeout = %2, sql_quote_show_create = 1, autocommit = 1, "
                                  "sql_big_selects = 1")
                       .arg(timeoutSeconds)
                       .arg(kIdleSeconds));
    // One snapshot for every table needs REPEATABLE READ, whatever init_connect chose.
    source.execute(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
    LiftTimeLimits(source);
}

void PinDestinationSession(DatabaseSession& destination, int timeoutSeconds) {
    // A server may ignore the character set asked for in the handshake.
    destination.setCharacterSet("utf8mb4");
    // An account's init_connect may have turned autocommit off (every row would vanish with
    // the session), cut reads short or made the session read-only or READ COMMITTED (which a
    // statement-based binary log refuses to write under).
    destination.execute(QStringLiteral("SET SESSION time_zone = '+00:00', sql_mode = '%1', "
                                       "net_read_timeout = %2, wait_timeout = %3, autocommit = 1, "
                                       "sql_select_limit = 18446744073709551615, "
                                       "sql_big_selects = 1")
                            .arg(QLatin1String(kDestinationSqlMode))
                            .arg(timeoutSeconds)
                            .arg(kIdleSeconds));
    destination.execute(
        QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ WRITE"));
    LiftTimeLimits(destination);
    // Servers where it is read-only get an explicit NULL on their TIMESTAMP columns instead.
    SetIfKnown(destination, QStringLiteral("SET SESSION explicit_defaults_for_timestamp = 1"));
}

TransferSetup PrepareTransfer(DatabaseSession& source, DatabaseSession& destination,
                              int timeoutSeconds) {
    TransferSetup setup;
    PinSourceSession(source, timeoutSeconds);
    PinDestinationSession(destination, timeoutSeconds);
    setup.castAsDouble = HasCastAsDouble(source);
    setup.destinationCastAsDouble = HasCastAsDouble(destination);
    setup.sameDatabase = SameDatabase(source, destination);

    RowSet facts = destination.query(
        QStringLiteral("SELECT @@max_allowed_packet, @@explicit_defaults_for_timestamp, "
                       "@@collation_database, (SELECT TRANSACTIONS = 'YES' FROM "
                       "information_schema.ENGINES WHERE ENGINE = @@default_storage_engine), "
                       "%1")
            // MariaDB sizes its thread pool by the server's processors.
            .arg(destination.isMariaDB() ? QStringLiteral("@@thread_pool_size")
                                         : QStringLiteral("2")),
        ResultMode::Buffered);
    const qint64 packet = facts.field(0).text().toLongLong();
    setup.defaults.explicitTimestampDefaults = facts.field(1).text().toInt() != 0;
    setup.defaults.collation = facts.field(2).text();
    setup.newTablesTransactional = facts.field(3).text().toInt() != 0;
    setup.destinationCores = qMax(1, facts.field(4).text().toInt());
    setup.destinationRoundTripMs = RoundTripMs(destination);
    setup.limits.packetBytes = static_cast<qsizetype>(packet);
    setup.limits.statementBytes = qMin<qsizetype>(kStatementBytes, packet / 2);
    setup.limits.commitBytes = kCommitBytes;
    return setup;
}

bool IsTransactional(DatabaseSession& destination, const QString& table) {
    const QString sql = QStringLiteral(
                            "SELECT COUNT(*) FROM information_schema.TABLES t JOIN "
                            "information_schema.ENGINES e ON e.ENGINE = t.ENGINE WHERE "
                            "t.TABLE_SCHEMA = DATABASE() AND e.TRANSACTIONS = 'YES' AND "
                            "t.TABLE_NAME = ") +
                        TextLiteral(table, destination.backslashEscapes());
    RowSet rows = destination.query(sql, ResultMode::Buffered);
    return !rows.eof() && rows.field(0).text().toLongLong() > 0;
}

}  // namespace tablemill
