#pragma once

#include <QString>

#include "BatchWriter.h"

namespace tablemill {

class DatabaseSession;

// What a Send learns from its two open sessions before the first table.
struct TransferSetup {
    // Both sessions reach the same database of the same server: every table is its own source.
    bool sameDatabase = false;
    // The destination reads a backslash inside '...' as an escape (no NO_BACKSLASH_ESCAPES).
    bool backslashEscapes = true;
    BatchWriter::Limits limits;
};

// Compares the sessions, reads the destination's packet limit and prepares both sessions for a
// long transfer. Throws DatabaseError when a session cannot answer.
TransferSetup PrepareTransfer(DatabaseSession& source, DatabaseSession& destination,
                              int timeoutSeconds);

// True when the destination table's engine can roll a refused statement back.
bool IsTransactional(DatabaseSession& destination, const QString& table, bool backslashEscapes);

}  // namespace tablemill
