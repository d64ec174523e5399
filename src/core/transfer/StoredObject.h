#pragma once

#include <QByteArray>
#include <QString>

#include "StatementFailure.h"

namespace tablemill {

class DatabaseSession;

// The kinds of object a database keeps beside its tables and views.
enum class ObjectKind { Trigger, Procedure, Function, Package, PackageBody, Event };

// "TRIGGER", "PACKAGE BODY": the word of SHOW CREATE and DROP.
QString KindWord(ObjectKind kind);
// "trigger", "package body": for messages.
QString KindLabel(ObjectKind kind);

// The session an object was created in, as the server keeps it with the object: it decides
// how the object's text is read (sql_mode, the character set of its bytes) and runs.
struct CreationContext {
    QByteArray sqlMode;
    QByteArray characterSetClient;
    QByteArray collationConnection;
    QByteArray timeZone;  // events only: the zone their times are written in
};

// One object as SHOW CREATE gives it: its statement in its own bytes (in its character set,
// not converted) and the context to create it in.
struct StoredObject {
    ObjectKind kind = ObjectKind::Procedure;
    QString name;
    QByteArray statement;
    CreationContext context;
};

// Reads `name` of `kind` from `session`'s database. Throws DatabaseError, also when the
// account may not see the object's text.
StoredObject ReadStoredObject(DatabaseSession& session, ObjectKind kind, const QString& name);

// Runs `statement` (an object's CREATE, or another made from it) in `context`, then sets the
// session's own state back; an empty context is the session's own. False with `failure` when
// the server refuses it, or accepts it and drops it at once (an event whose time has passed).
bool CreateInContext(DatabaseSession& destination, const CreationContext& context,
                     QByteArrayView statement, StatementFailure& failure);
inline bool CreateStoredObject(DatabaseSession& destination, const StoredObject& object,
                               StatementFailure& failure) {
    return CreateInContext(destination, object.context, object.statement, failure);
}

// DROP <kind> IF EXISTS.
bool DropStoredObject(DatabaseSession& destination, const StoredObject& object,
                      StatementFailure& failure);

// `failure` as the report names it: "trigger `t_bi` was not created: " and the server's reason.
StatementFailure ObjectFailure(const StoredObject& object, const StatementFailure& failure);

}  // namespace tablemill
