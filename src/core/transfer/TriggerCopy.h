#pragma once

#include <QString>
#include <vector>

#include "StatementFailure.h"
#include "StoredObject.h"

namespace tablemill {

class DatabaseSession;
class Definers;
class TableBuilder;
struct CopyRecipe;

// The triggers of one table, in the order the server runs them (ACTION_ORDER within each
// timing and event).
using Triggers = std::vector<StoredObject>;

// Reads the triggers of `table` in `session`'s database. Throws DatabaseError.
Triggers ReadTriggers(DatabaseSession& session, const QString& table);

// Creates `triggers` on the destination table of the same name, or on `table` when it is
// given (a copy under another name), in order, each in its own
// context with its definer resolved. On a refusal the ones made are dropped again, and
// `failure` names the trigger with the server's reason.
bool CreateTriggers(DatabaseSession& destination, const QString& table, const Triggers& triggers,
                    Definers& definers, StatementFailure& failure);

// Puts the builder's complete copy in place with `triggers` (the source table's), so that the
// destination holds either the old table with its triggers or the copy with its own. Trigger
// names are unique per database, so the old table's go just after the swap, and come back from
// their saved text if the copy's are refused (the swap is then undone, and the copy waits
// beside the old table for discard()). Where the account may not rename, the old table is gone
// before the triggers are made.
bool PlaceWithTriggers(DatabaseSession& destination, TableBuilder& builder,
                       const CopyRecipe& recipe, const Triggers& triggers, Definers& definers,
                       StatementFailure& failure);

}  // namespace tablemill
