#include "StatementFailure.h"

#include "connection/DatabaseError.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {
constexpr unsigned kUnknownFailure = 2000;  // the client library's "unknown error"
// A refused statement is kept for the report up to this length: a batch of rows is megabytes.
constexpr qsizetype kStatementShown = 1000;
}  // namespace

bool TryRun(StatementFailure& failure, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const DatabaseError& e) {
        failure = {e.number(), e.description(), e.side()};
    } catch (...) {
        failure = {kUnknownFailure, DescribeCurrentException()};
    }
    return false;
}

bool TryExecute(DatabaseSession& session, QByteArrayView statement, StatementFailure& failure) {
    if (TryRun(failure, [&] { session.execute(statement); })) return true;
    failure.statement = QString::fromUtf8(statement.first(qMin(statement.size(), kStatementShown)));
    return false;
}

bool TryQueryNumber(DatabaseSession& session, const QString& sql, qint64& value,
                    StatementFailure& failure) {
    return TryRun(failure, [&] {
        RowSet rows = session.query(sql, ResultMode::Buffered);
        value = rows.eof() ? 0 : rows.field(0).text().toLongLong();
    });
}

}  // namespace tablemill
