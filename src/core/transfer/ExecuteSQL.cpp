/*
 * Turns statements into a yes or no. TryRun catches a DatabaseError or anything else thrown and
 * fills a StatementFailure with it, TryExecute and TryQueryNumber run one session call inside it,
 * and ExecuteSQL adds the Run-time error box on top.
 */
#include "ExecuteSQL.h"

#include "app/ErrorTrap.h"
#include "app/UserInterface.h"
#include "connection/DatabaseError.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {
constexpr unsigned kUnknownFailure = 2000;  // the client library's "unknown error"
}  // namespace

bool TryRun(StatementFailure& failure, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const DatabaseError& e) {
        // A DatabaseError carries its own number and the side whose session refused.
        failure = {e.number(), e.description(), e.side()};
    } catch (...) {
        // Any other exception gets the library's unknown-error number and no side.
        failure = {kUnknownFailure, DescribeCurrentException()};
    }
    return false;
}

bool TryExecute(DatabaseSession& session, QByteArrayView statement, StatementFailure& failure) {
    return TryRun(failure, [&] { session.execute(statement); });
}

bool TryQueryNumber(DatabaseSession& session, const QString& sql, qint64& value,
                    StatementFailure& failure) {
    return TryRun(failure, [&] {
        RowSet rows = session.query(sql, ResultMode::Buffered);
        // An empty result gives 0, and so does text that QString::toLongLong cannot read as a
        // number.
        value = rows.eof() ? 0 : rows.field(0).text().toLongLong();
    });
}

void ShowRuntimeError(UserInterface& ui, const StatementFailure& failure) {
    ui.messageBox(QStringLiteral("Run-time error: ") + QString::number(failure.number) +
                      QLatin1Char(' ') + failure.description,
                  kAppTitle, Buttons::Ok, Icon::None);
}

bool ExecuteSQL(UserInterface& ui, DatabaseSession& session, QByteArrayView statement) {
    StatementFailure failure;
    if (TryExecute(session, statement, failure)) return true;
    ShowRuntimeError(ui, failure);
    return false;
}

bool ExecuteSQL(UserInterface& ui, DatabaseSession& session, const QString& statement) {
    // The UTF-8 temporary lives until the end of the full expression, so the view stays valid for
    // the whole call.
    return ExecuteSQL(ui, session, QByteArrayView(statement.toUtf8()));
}

}  // namespace tablemill
