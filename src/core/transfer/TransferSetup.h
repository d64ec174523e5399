#pragma once

#include <QString>

#include "BatchWriter.h"

namespace tablemill {

class DatabaseSession;

// What the destination gives a column that names no character set, collation or NULL rule.
struct DestinationDefaults {
    QString collation;                      // the database's default collation
    bool explicitTimestampDefaults = true;  // false: a bare TIMESTAMP becomes NOT NULL
};

// What a Send learns from its two open sessions before the first table.
struct TransferSetup {
    // Both sessions reach the same database of the same server: every table is its own source.
    bool sameDatabase = false;
    // The source's (and the destination's) server runs CAST(... AS DOUBLE).
    bool castAsDouble = true;
    // Tables created without an engine clause get an engine that rolls back a refused
    // statement: asked once per send.
    bool newTablesTransactional = false;
    int destinationCores = 1;           // what the destination server says it has
    double destinationRoundTripMs = 0;  // the shortest of a few round trips to it
    bool destinationCastAsDouble = true;
    DestinationDefaults defaults;
    BatchWriter::Limits limits;
};

// The destination's sql_mode during a send: every value the source can hold loads unchanged
// (zero and invalid dates included), and anything that would change a value is refused, for
// every engine. None of the modes that respell, empty or convert values.
inline constexpr char kDestinationSqlMode[] =
    "STRICT_TRANS_TABLES,STRICT_ALL_TABLES,NO_AUTO_VALUE_ON_ZERO,ALLOW_INVALID_DATES,"
    "NO_ENGINE_SUBSTITUTION";

// Pins the state a source session of a send must not inherit from its server or account.
void PinSourceSession(DatabaseSession& source, int timeoutSeconds);

// Pins the state a destination session of a send must not inherit from its server or account.
void PinDestinationSession(DatabaseSession& destination, int timeoutSeconds);

// Pins the session state a copy must not inherit from either server or account (character
// set, time zone, limits, sql_mode), compares the two databases and reads the destination's
// limits and defaults. Throws DatabaseError when a session cannot answer.
TransferSetup PrepareTransfer(DatabaseSession& source, DatabaseSession& destination,
                              int timeoutSeconds);

// True when the destination table's engine can roll a refused statement back.
bool IsTransactional(DatabaseSession& destination, const QString& table);

}  // namespace tablemill
