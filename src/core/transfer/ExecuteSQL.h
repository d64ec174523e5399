#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

#include "connection/Side.h"

namespace tablemill {

class DatabaseSession;
class UserInterface;

// Why the server (or the client library) refused a statement.
struct StatementFailure {
    unsigned number = 0;
    QString description;
    std::optional<Side> side = {};  // the side whose session refused, when a session did
};

// Runs `body`; turns whatever it throws into `failure` and returns false.
bool TryRun(StatementFailure& failure, const std::function<void()>& body);

// Runs a statement; on failure fills `failure` and returns false. Shows nothing.
bool TryExecute(DatabaseSession& session, QByteArrayView statement, StatementFailure& failure);

// Runs a query whose first value is a number; on failure fills `failure` and returns false.
bool TryQueryNumber(DatabaseSession& session, const QString& sql, qint64& value,
                    StatementFailure& failure);

// The statement runner's own box: "Run-time error: " number, blank, description; OK, no icon,
// the application title.
void ShowRuntimeError(UserInterface& ui, const StatementFailure& failure);

// The statement runner of the transfer: true when `statement` ran; otherwise shows the
// "Run-time error: " box and returns false. The failure never reaches the caller's trap.
// The statement is sent as it is: names and values are already quoted for the destination,
// so doubling its backslashes would name another table and change the values.
bool ExecuteSQL(UserInterface& ui, DatabaseSession& session, QByteArrayView statement);
bool ExecuteSQL(UserInterface& ui, DatabaseSession& session, const QString& statement);

}  // namespace tablemill
