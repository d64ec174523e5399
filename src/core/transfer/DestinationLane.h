#pragma once

#include <memory>
#include <vector>

#include "SourceTurns.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

class ArrivalCheck;

// Where a send writes a table: a destination session and the helpers that write through it. A
// send has one; when it writes several tables at once, each of its table threads has another.
struct DestinationLane {
    DestinationLane(DatabaseSession& destination, ArrivalCheck& check)
        : session(destination), arrival(check) {}

    DatabaseSession& session;
    ArrivalCheck& arrival;
    // The further sessions that write a large table with this one; opened on first use.
    std::vector<std::unique_ptr<DatabaseSession>> extraWriters;
    bool writersOpened = false;
    // Tables written at once take turns at the source; `table` is this lane's current one.
    SourceTurns* turns = nullptr;
    size_t table = 0;
    bool reading = false;

    void beginRead() {
        if (!turns) return;
        turns->take(table);
        reading = true;
    }
    void endRead() {
        if (!reading) return;
        reading = false;
        turns->release(table);
    }
    // The table has ended: later tables need not wait for it at the source.
    void endTable() {
        endRead();
        if (turns) turns->pass(table);
    }
};

}  // namespace tablemill
