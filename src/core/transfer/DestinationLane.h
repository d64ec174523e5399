#pragma once

#include <memory>
#include <vector>

#include "SourceTurns.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

class ArrivalCheck;
class ErrorTrap;
class SendObserver;
class UserInterface;

// Where a send writes a table: a destination session, the helpers that write through it and
// whom it tells. A send has one; when it writes several tables at once, each of its table
// threads has another.
struct DestinationLane {
    DestinationLane(UserInterface& face, ErrorTrap& stepTrap, DatabaseSession& destination,
                    ArrivalCheck& check, SendObserver* tell)
        : ui(face), trap(stepTrap), session(destination), arrival(check), observer(tell) {}

    UserInterface& ui;
    ErrorTrap& trap;
    DatabaseSession& session;
    ArrivalCheck& arrival;
    SendObserver* observer;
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
