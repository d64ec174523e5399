/*
 * Reads a stored object's CREATE text and creation context from one server and replays it on
 * another in that same context. ReadStoredObject switches results to binary around SHOW CREATE, so
 * the statement keeps its own bytes, and picks the context columns out by name. CreateInContext
 * saves the destination session's settings in user variables, applies the object's context, runs
 * the statement, checks for an event that was dropped at once, and then restores the settings
 * whatever happened. Failures travel as StatementFailure values or DatabaseError throws, and
 * ObjectFailure rewords one for the report.
 */
#include "StoredObject.h"

#include <QRegularExpression>

#include "SqlText.h"
#include "connection/DatabaseError.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {

constexpr unsigned kEventDroppedAtOnce = 1588;  // ER_EVENT_CANNOT_CREATE_IN_THE_PAST

// A character set, collation, sql_mode or zone name as a value of SET: a literal of
// letters, digits and the few signs their names use.
QByteArray SetValue(const QByteArray& value) {
    // Anything outside this set is refused rather than escaped, because the value goes into SET
    // between plain quotes, where a quote or a backslash would end or change the literal.
    static const QRegularExpression kPlain(QStringLiteral("^[A-Za-z0-9_,/+:.-]*$"));
    if (!kPlain.match(QString::fromLatin1(value)).hasMatch()) {
        throw DatabaseError(0, QStringLiteral("The object's creation context holds \"%1\", which "
                                              "Tablemill does not set.")
                                   .arg(QString::fromLatin1(value)));
    }
    return '\'' + value + '\'';
}

QByteArray ContextStatement(const CreationContext& context) {
    QByteArray set = "SET sql_mode = " + SetValue(context.sqlMode) +
                     ", character_set_client = " + SetValue(context.characterSetClient) +
                     ", collation_connection = " + SetValue(context.collationConnection);
    // Only events carry a time zone; leaving it out keeps the session's own zone for the other
    // kinds.
    if (!context.timeZone.isEmpty()) set += ", time_zone = " + SetValue(context.timeZone);
    return set;
}

// A note the server gives when it did not keep what it accepted.
void CheckKept(DatabaseSession& destination) {
    // Skips the SHOW WARNINGS round trip when the statement raised no note at all.
    if (destination.warningCount() == 0) return;
    // SHOW WARNINGS gives Level, Code and Message, hence field 1 for the number and field 2 for
    // the text.
    RowSet notes = destination.query(QStringLiteral("SHOW WARNINGS"), ResultMode::Buffered);
    for (; !notes.eof(); notes.moveNext()) {
        if (notes.field(1).text().toUInt() == kEventDroppedAtOnce)
            throw DatabaseError(kEventDroppedAtOnce, notes.field(2).text());
    }
}

}  // namespace

QString KindWord(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Trigger:
            return QStringLiteral("TRIGGER");
        case ObjectKind::Procedure:
            return QStringLiteral("PROCEDURE");
        case ObjectKind::Function:
            return QStringLiteral("FUNCTION");
        case ObjectKind::Package:
            return QStringLiteral("PACKAGE");
        case ObjectKind::PackageBody:
            return QStringLiteral("PACKAGE BODY");
        case ObjectKind::Event:
            return QStringLiteral("EVENT");
    }
    return {};
}

QString KindLabel(ObjectKind kind) {
    return KindWord(kind).toLower();
}

StoredObject ReadStoredObject(DatabaseSession& session, ObjectKind kind, const QString& name) {
    StoredObject object;
    object.kind = kind;
    object.name = name;
    // The text in the bytes it was written in: converted, a character the connection's set
    // lacks would be lost.
    session.execute(QStringLiteral(
        "SET @tablemill_results = @@character_set_results, character_set_results = binary"));
    const QString sql =
        QStringLiteral("SHOW CREATE %1 %2").arg(KindWord(kind), QuoteIdentifier(name));
    bool read = false;
    StatementFailure failure;
    // Runs under TryRun so that character_set_results is put back from the user variable before
    // any error is rethrown; only the first row is read.
    const bool answered = TryRun(failure, [&] {
        RowSet rows = session.query(sql, ResultMode::Buffered);
        for (int i = 0; !rows.eof() && i < rows.fieldCount(); ++i) {
            // Column names are compared lower-cased, so "Create Procedure", "Create Event" and the
            // trigger's "SQL Original Statement" all pass the statement test.
            const QByteArray column = rows.column(i).name.toLower();
            const QByteArray value = rows.field(i).bytes().toByteArray();
            if (column == "sql_mode") object.context.sqlMode = value;
            if (column == "time_zone") object.context.timeZone = value;
            if (column == "character_set_client") object.context.characterSetClient = value;
            if (column == "collation_connection") object.context.collationConnection = value;
            if (column.startsWith("create ") || column == "sql original statement") {
                // A NULL in the statement column leaves read false, which becomes the error below
                // once the setting is restored.
                read = !rows.field(i).isNull();
                object.statement = value;
            }
        }
    });
    session.execute(QStringLiteral("SET character_set_results = @tablemill_results"));
    if (!answered) throw DatabaseError(failure.number, failure.description);
    if (!read) {
        throw DatabaseError(0, QStringLiteral("The text of %1 `%2` could not be read: the account "
                                              "may not see it.")
                                   .arg(KindLabel(kind), name));
    }
    return object;
}

bool CreateInContext(DatabaseSession& destination, const CreationContext& context,
                     QByteArrayView statement, StatementFailure& failure) {
    // With no client character set, no context was read, so the statement runs in the session's
    // own settings.
    if (context.characterSetClient.isEmpty()) return TryExecute(destination, statement, failure);
    StatementFailure restored;
    // The current values are saved before anything changes them, so a failure here leaves the
    // session as it was.
    if (!TryExecute(destination,
                    "SET @tablemill_mode = @@sql_mode, @tablemill_client = "
                    "@@character_set_client, @tablemill_connection = @@collation_connection, "
                    "@tablemill_zone = @@time_zone",
                    failure))
        return false;
    // Context, statement and warning check share one TryRun: the first throw stops the rest, and
    // the restore below runs either way.
    const bool created = TryRun(failure, [&] {
        destination.execute(QByteArrayView(ContextStatement(context)));
        destination.execute(statement);
        CheckKept(destination);
    });
    const bool back = TryExecute(destination,
                                 "SET sql_mode = @tablemill_mode, character_set_client = "
                                 "@tablemill_client, collation_connection = "
                                 "@tablemill_connection, time_zone = @tablemill_zone",
                                 restored);
    // A creation failure is kept over a restore failure. The restore failure is reported only when
    // the object was made, so the caller still learns that the session was left in the object's
    // context.
    if (created && !back) failure = restored;
    return created && back;
}

bool DropStoredObject(DatabaseSession& destination, const StoredObject& object,
                      StatementFailure& failure) {
    // With IF EXISTS, a missing object gives a note, not a failure.
    const QString drop = QStringLiteral("DROP %1 IF EXISTS %2")
                             .arg(KindWord(object.kind), QuoteIdentifier(object.name));
    return TryExecute(destination, QByteArrayView(drop.toUtf8()), failure);
}

StatementFailure ObjectFailure(const StoredObject& object, const StatementFailure& failure) {
    // Keeps the number and side but drops the refused statement text.
    return {failure.number,
            QStringLiteral("%1 %2 was not created: %3")
                .arg(KindLabel(object.kind), QuoteIdentifier(object.name), failure.description),
            failure.side};
}

}  // namespace tablemill
