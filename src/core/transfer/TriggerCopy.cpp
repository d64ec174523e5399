/*
 * Reads a table's triggers, creates them on a destination table, and puts a finished copy in place
 * together with its triggers. ReadTriggers gathers trigger names in run order and then reads each
 * one's full definition. CreateTriggers rewrites each trigger's text for the target table and
 * resolves its definer, then creates them in order; if one is refused, it drops those already
 * made. PlaceWithTriggers saves the old table's triggers before the swap and drops them after it,
 * then creates the copy's. If that fails, it undoes the swap and recreates the old triggers from
 * their saved text.
 */
#include "TriggerCopy.h"

#include "Definers.h"
#include "ObjectStatement.h"
#include "SqlText.h"
#include "TableBuilder.h"
#include "connection/DatabaseError.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {

// Creates each of `objects` as it is; false at the first refusal, with `made` the ones made.
bool CreateAll(DatabaseSession& destination, const Triggers& objects,
               const std::vector<QByteArray>& statements, size_t& made, StatementFailure& failure) {
    // `made` counts the triggers created so far. When one is refused, `made` is its index, so the
    // caller drops exactly the first `made`: if the third is refused, `made` is 2.
    for (made = 0; made < objects.size(); ++made) {
        if (!CreateInContext(destination, objects[made].context, statements[made], failure)) {
            failure = ObjectFailure(objects[made], failure);
            return false;
        }
    }
    return true;
}

bool DropAll(DatabaseSession& destination, const Triggers& objects, size_t count,
             StatementFailure& failure) {
    // Drops the first `count` objects in order and stops at the first refusal, leaving any later
    // ones in place.
    for (size_t i = 0; i < count; ++i) {
        if (!DropStoredObject(destination, objects[i], failure)) return false;
    }
    return true;
}

// The old table back under its name, with the triggers it had (each that is not there).
void Restore(DatabaseSession& destination, TableBuilder& builder, const Triggers& old) {
    // Failures while restoring are discarded, so the caller's `failure` still holds what made the
    // placement fail.
    StatementFailure ignored;
    // If undoing the swap fails, the old triggers are not recreated.
    if (!TryRun(ignored, [&] { builder.undoSwap(); })) return;
    for (const StoredObject& trigger : old) CreateStoredObject(destination, trigger, ignored);
}

}  // namespace

Triggers ReadTriggers(DatabaseSession& session, const QString& table) {
    RowSet rows = session.query(
        QStringLiteral("SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE "
                       "EVENT_OBJECT_SCHEMA = DATABASE() AND EVENT_OBJECT_TABLE = %1 ORDER BY "
                       "ACTION_TIMING, EVENT_MANIPULATION, ACTION_ORDER")
            .arg(TextLiteral(table, session.backslashEscapes())),
        ResultMode::Buffered);
    // The names are collected and the result is closed before ReadStoredObject queries the same
    // session once for each name.
    QStringList names;
    for (; !rows.eof(); rows.moveNext()) names.append(rows.field(0).text());
    rows.close();
    Triggers triggers;
    for (const QString& name : names)
        triggers.push_back(ReadStoredObject(session, ObjectKind::Trigger, name));
    return triggers;
}

bool CreateTriggers(DatabaseSession& destination, const QString& table, const Triggers& triggers,
                    Definers& definers, StatementFailure& failure) {
    std::vector<QByteArray> statements;
    // An empty table name gives an empty `on` for TriggerHere; any other name is quoted as an
    // identifier.
    const QByteArray on = table.isEmpty() ? QByteArray() : QuoteIdentifier(table).toUtf8();
    for (const StoredObject& trigger : triggers) {
        const QByteArray here = TriggerHere(trigger.statement, on);
        // An empty rewrite means the text was not recognised. Nothing has been created yet at this
        // point, so nothing needs dropping.
        if (here.isEmpty()) {
            failure = ObjectFailure(
                trigger, {0, QStringLiteral("its text is not a CREATE TRIGGER Tablemill knows.")});
            return false;
        }
        statements.push_back(
            definers.apply(here, KindLabel(trigger.kind) + QLatin1Char(' ') + trigger.name));
    }
    size_t made = 0;
    // A separate `dropped` receives any drop failure, so `failure` keeps the creation refusal.
    if (CreateAll(destination, triggers, statements, made, failure)) return true;
    StatementFailure dropped;
    DropAll(destination, triggers, made, dropped);
    return false;
}

bool PlaceWithTriggers(DatabaseSession& destination, TableBuilder& builder,
                       const CopyRecipe& recipe, const Triggers& triggers, Definers& definers,
                       StatementFailure& failure) {
    // With no triggers, completing the copy is all that is needed; TryRun turns a thrown error
    // into `failure`.
    if (triggers.empty()) return TryRun(failure, [&] { builder.complete(recipe); });
    // With no existing table to replace, there are no old triggers to move aside.
    if (!builder.replacing())
        return CreateTriggers(destination, recipe.renamed, triggers, definers, failure);
    Triggers old;
    bool oldWaits = false;
    if (!TryRun(failure, [&] {
            old = ReadTriggers(destination, builder.table());
            oldWaits = builder.swap(recipe);
        }))
        return false;
    // When the swap leaves no old table waiting, there is nothing to drop or restore.
    if (!oldWaits) return CreateTriggers(destination, recipe.renamed, triggers, definers, failure);
    if (DropAll(destination, old, old.size(), failure) &&
        CreateTriggers(destination, recipe.renamed, triggers, definers, failure)) {
        // Both steps succeeded, so the swap is kept.
        builder.keepSwap();
        return true;
    }
    Restore(destination, builder, old);
    return false;
}

}  // namespace tablemill
