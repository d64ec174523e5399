#pragma once

#include <QString>
#include <optional>

#include "connection/Side.h"

namespace tablemill {

class TableList;
class UserInterface;

// Replaces the entries of `list` by the tables of the database that `connectionString` names,
// in the order the server returns them; entry 0 becomes current. Failures show the error box
// (its own location text, and `side` when given) and never reach the caller.
void AddTablesToMySQLList(UserInterface& ui, TableList& list, const QString& connectionString,
                          std::optional<Side> side = std::nullopt);

// The silent connection probe: true when a session opens with the string, false on any failure.
// The list plays no part in the probe; callers hand over the list of the side they probe.
bool CanConnectToMySQL(TableList& list, const QString& connectionString);

}  // namespace tablemill
