#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

#include "connection/Side.h"

namespace tablemill {

class DatabaseSession;

// Why the server (or the client library) refused a statement.
struct StatementFailure {
    unsigned number = 0;
    QString description;
    std::optional<Side> side = {};  // the side whose session refused, when a session did
    QString statement = {};         // the statement refused, when one was
};

// The client library's numbers for a session that is gone: the server went away (2006), the
// connection was lost during a query (2013) or at its start (2055).
inline bool IsLostConnection(unsigned number) {
    return number == 2006 || number == 2013 || number == 2055;
}

// Runs `body`; turns whatever it throws into `failure` and returns false.
bool TryRun(StatementFailure& failure, const std::function<void()>& body);

// Runs a statement; on failure fills `failure` and returns false. Shows nothing.
bool TryExecute(DatabaseSession& session, QByteArrayView statement, StatementFailure& failure);

// Runs a query whose first value is a number; on failure fills `failure` and returns false.
bool TryQueryNumber(DatabaseSession& session, const QString& sql, qint64& value,
                    StatementFailure& failure);

}  // namespace tablemill
