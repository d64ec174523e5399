/*
 * Reads the stored routines or events of the source's current database and creates them one by one
 * on the destination. ReadAll buffers the name list and closes it before each object's text is
 * read through the same session. SendObjects walks the objects in the given order and uses
 * `settings.write` as state shared across them: the first refused object or a stop request clears
 * it, and every later object is reported NotSent. For each object, SendOne resolves the definer,
 * looks the name up on the destination, asks the decider before replacing, and tells the log of
 * any refusal.
 */
#include "RoutineCopy.h"

#include "Definers.h"
#include "ObjectStatement.h"
#include "SqlText.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {

// Any type text not matched here, "PROCEDURE" included, becomes a procedure.
ObjectKind RoutineKind(const QString& type) {
    if (type == QLatin1String("FUNCTION")) return ObjectKind::Function;
    if (type == QLatin1String("PACKAGE")) return ObjectKind::Package;
    if (type == QLatin1String("PACKAGE BODY")) return ObjectKind::PackageBody;
    if (type == QLatin1String("EVENT")) return ObjectKind::Event;
    return ObjectKind::Procedure;
}

std::vector<StoredObject> ReadAll(DatabaseSession& source, const QString& names) {
    RowSet rows = source.query(names, ResultMode::Buffered);
    std::vector<std::pair<ObjectKind, QString>> found;
    // Names are gathered first and the result closed before any ReadStoredObject call on the same
    // session.
    for (; !rows.eof(); rows.moveNext())
        found.emplace_back(RoutineKind(rows.field(1).text()), rows.field(0).text());
    rows.close();
    std::vector<StoredObject> objects;
    for (const auto& [kind, name] : found) objects.push_back(ReadStoredObject(source, kind, name));
    return objects;
}

// Returns false only when the count query failed, with `failure` filled; `exists` is meaningful
// only after true.
bool Exists(DatabaseSession& destination, const StoredObject& object, bool& exists,
            StatementFailure& failure) {
    const bool escapes = destination.backslashEscapes();
    const QString name = TextLiteral(object.name, escapes);
    // Routines are matched on type as well as name, since a function and a procedure may share a
    // name; events are matched on name alone.
    const QString sql =
        object.kind == ObjectKind::Event
            ? QStringLiteral(
                  "SELECT COUNT(*) FROM information_schema.EVENTS WHERE EVENT_SCHEMA "
                  "= DATABASE() AND EVENT_NAME = %1")
                  .arg(name)
            : QStringLiteral(
                  "SELECT COUNT(*) FROM information_schema.ROUTINES WHERE "
                  "ROUTINE_SCHEMA = DATABASE() AND ROUTINE_TYPE = %1 AND "
                  "ROUTINE_NAME = %2")
                  .arg(TextLiteral(KindWord(object.kind), escapes), name);
    qint64 count = 0;
    if (!TryQueryNumber(destination, sql, count, failure)) return false;
    exists = count > 0;
    return true;
}

// Drops the destination's object of the same name and creates `statement` in its place; a
// refused one puts the old one back from its text.
bool Replace(DatabaseSession& destination, const StoredObject& object, QByteArrayView statement,
             StatementFailure& failure) {
    // The destination's current object is read before the drop so it can be recreated; if the read
    // or the drop fails, nothing has been created and false comes back.
    StoredObject old;
    if (!TryRun(failure, [&] { old = ReadStoredObject(destination, object.kind, object.name); }) ||
        !DropStoredObject(destination, old, failure))
        return false;
    if (CreateInContext(destination, object.context, statement, failure)) return true;
    // A failed restore is ignored so that `failure` keeps the reason the new statement was
    // refused.
    StatementFailure ignored;
    CreateStoredObject(destination, old, ignored);
    return false;
}

// Creates one object; false once it was refused.
bool SendOne(const ObjectSettings& settings, DatabaseSession& destination,
             const StoredObject& object, Definers& definers, ObjectOutcome& outcome) {
    const QString label = KindLabel(object.kind) + QLatin1Char(' ') + object.name;
    StatementFailure failure;
    QByteArray statement = definers.apply(object.statement, label);
    if (object.kind == ObjectKind::Event && !settings.eventsEnabled)
        statement = EventDisabled(statement);
    bool exists = false;
    bool created = false;
    // An empty statement counts as a refusal with code 0, and the destination is never queried.
    if (statement.isEmpty()) {
        failure = {0, QStringLiteral("its text is not a CREATE EVENT Tablemill knows.")};
    } else if (Exists(destination, object, exists, failure) && exists) {
        // Reached only when the lookup succeeded and found the name; a lookup failure leaves
        // `exists` false with a description, so neither branch runs and the object ends Failed.
        const OverwriteAnswer answer = settings.decider.overwrite(label);
        outcome.answeredBy = answer.by;
        if (!answer.replace) {
            // A declined overwrite is not a refusal: true keeps later objects being written.
            outcome.result = TableResult::Skipped;
            return true;
        }
        // `replaced` is true only when the new object was created in place of the old one.
        created = outcome.replaced = Replace(destination, object, statement, failure);
    } else if (!exists && failure.description.isEmpty()) {
        created = CreateInContext(destination, object.context, statement, failure);
    }
    if (created) {
        outcome.result = TableResult::Copied;
        return true;
    }
    outcome.result = TableResult::Failed;
    outcome.failure = ObjectFailure(object, failure);
    settings.log.fail(SendOperation::CreateObject, QString(), outcome.failure);
    return false;
}

}  // namespace

// FIELD orders packages, then package bodies, functions and procedures; a type not in the list
// gets 0 and sorts before them all.
std::vector<StoredObject> ReadRoutines(DatabaseSession& source) {
    return ReadAll(source,
                   QStringLiteral("SELECT ROUTINE_NAME, ROUTINE_TYPE FROM "
                                  "information_schema.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE() "
                                  "ORDER BY FIELD(ROUTINE_TYPE, 'PACKAGE', 'PACKAGE BODY', "
                                  "'FUNCTION', 'PROCEDURE'), ROUTINE_NAME"));
}

std::vector<StoredObject> ReadEvents(DatabaseSession& source) {
    // The constant 'EVENT' in the second column makes RoutineKind give Event for each row.
    return ReadAll(source, QStringLiteral("SELECT EVENT_NAME, 'EVENT' FROM "
                                          "information_schema.EVENTS WHERE EVENT_SCHEMA = "
                                          "DATABASE() ORDER BY EVENT_NAME"));
}

std::vector<ObjectOutcome> SendObjects(DatabaseSession& destination,
                                       const std::vector<StoredObject>& objects, Definers& definers,
                                       ObjectSettings& settings) {
    std::vector<ObjectOutcome> outcomes;
    for (const StoredObject& object : objects) {
        // Starts as NotSent, which is what the outcome stays when writing has already ended.
        ObjectOutcome outcome{object.kind, object.name, TableResult::NotSent, false, {}};
        // The stop flag is checked once before each object, not during one.
        if (settings.stop && settings.stop->load(std::memory_order_relaxed)) settings.write = false;
        if (settings.write)
            settings.write = SendOne(settings, destination, object, definers, outcome);
        // Every object is reported to the log, whether created, skipped, failed or not sent.
        settings.log.objectEnded(outcome);
        outcomes.push_back(outcome);
    }
    return outcomes;
}

}  // namespace tablemill
