#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tablemill {

class DatabaseSession;
class Definers;
struct CreationContext;
struct StatementFailure;
struct StoredObject;
using Triggers = std::vector<StoredObject>;

// How the complete copy is made again under the table's own name where the account may not
// rename: the statement that creates it under a name, and what moves its rows.
struct CopyRecipe {
    std::function<QString(const QString&)> create;
    // "`a`,`b`": the columns whose values move (generated ones compute theirs); empty: all.
    QString columns;
    bool view = false;  // a view has no rows to move
    // The copy's name where it is not the source table's: its triggers are put on it.
    QString renamed = {};
};

// Owns the fate of one destination table during a send, and every statement that changes it:
// it makes the copy, adds its keys, puts it in place with its triggers, drops, renames and
// cleans up leftovers. A new table is built under its own name. A table that replaces an
// existing one (a confirmed overwrite) is built beside it under a name of its own and put in
// place only once complete, so that a refusal, an error, a stop request, a lost connection or a
// kill at any moment leaves the old table unchanged or the complete copy, never a part. What it
// builds may be a table or a view, and so may what it replaces. (What a send changes beyond its
// tables is send-wide: foreign keys once every table exists, ForeignKeys; routines and events,
// RoutineCopy.)
class TableBuilder {
  public:
    TableBuilder(DatabaseSession& destination, QString table);

    // Prepares a confirmed overwrite: removes what a killed earlier send of this table left
    // (but the copy it was building, with `keepCopy`, to be carried on) and refuses a table
    // that other tables' foreign keys point at, as its DROP would be refused (throws
    // DatabaseError). A table that no longer exists is refused as its DROP would be, and is then
    // built as a new one.
    void prepareReplace(bool keepCopy = false);
    // Makes the copy where it is built: `create` names workingName(). False, with the server's
    // reason, when refused.
    bool make(const QString& create, const CreationContext& context, StatementFailure& failure);
    // Adds the keys that waited for the rows (`alter` names workingName()).
    bool addKeys(const QString& alter, StatementFailure& failure);
    // Puts the complete copy in place with `triggers` (the source table's; see
    // PlaceWithTriggers). False, with the reason, when refused.
    bool putInPlace(const CopyRecipe& recipe, const Triggers& triggers, Definers& definers,
                    StatementFailure& failure);

    bool replacing() const { return replacing_; }
    // The table a confirmed overwrite was to replace no longer exists.
    bool gone() const { return gone_; }
    // Where the copy is built.
    const QString& workingName() const { return replacing_ ? newName_ : table_; }
    const QString& table() const { return table_; }
    // The side-table names used for `table`.
    static QString NewName(const QString& table);
    static QString OldName(const QString& table);
    // Whether `name` is a side table of a send (a copy being built, or an old table waiting to
    // go): a send's own leftover, never one of the user's tables.
    static bool IsSideName(const QString& name);
    // The copies that killed or failed earlier sends kept beside the tables they were to
    // replace (NewName of each). Throws DatabaseError.
    static QStringList KeptCopies(DatabaseSession& destination);

    // Puts the complete copy in place: one atomic RENAME where the account may rename, else a
    // DROP, CREATE (from the recipe) and INSERT ... SELECT, which need only the privileges of
    // a plain overwrite. Throws DatabaseError.
    void complete(const CopyRecipe& recipe);
    // Drops what this send wrote of the copy and makes it again, empty, with `create` (under
    // workingName()), for a copy to be written again from its first row. Throws DatabaseError.
    void rebuild(const QString& create);
    // complete() in two halves, for what must follow the copy into place before the old table
    // may go (its triggers): swap() puts the copy in place and returns true when the old table
    // waits beside it, to be dropped by keepSwap() or put back by undoSwap() (the copy then
    // waits beside it again, for discard()). False: the old table is gone already.
    bool swap(const CopyRecipe& recipe);
    void keepSwap();
    void undoSwap();
    // Leaves the destination as it was before the send: drops the copy beside the old table,
    // or the part of a new table this send created.
    void discard();

  private:
    // Drops `names` (comma-separated, quoted) whether each is a table or a view.
    void dropIfExists(const QString& names);
    // Drops the side names of this table by their kind ("TABLE" or "VIEW"; empty: none there).
    void removeLeftovers(const QString& newKind, const QString& oldKind);

    DatabaseSession& destination_;
    QString table_;
    QString newName_;
    bool replacing_ = false;
    bool gone_ = false;
    QString replacedKind_;  // "TABLE" or "VIEW": what the overwrite replaces; empty: nothing
};

}  // namespace tablemill
