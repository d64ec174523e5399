#pragma once

#include <atomic>
#include <vector>

#include "SendLog.h"
#include "SendRequest.h"
#include "StoredObject.h"

namespace tablemill {

class DatabaseSession;
class Definers;

// Reads the routines (procedures, functions, packages) or the events of `source`'s database,
// in an order in which they can be created. Throws DatabaseError.
std::vector<StoredObject> ReadRoutines(DatabaseSession& source);
std::vector<StoredObject> ReadEvents(DatabaseSession& source);

// How the objects of a send are created.
struct ObjectSettings {
    Decider& decider;            // asked before an object the destination has is replaced
    SendLog& log;                // told of each refusal and each object's outcome
    bool eventsEnabled = false;  // else each event arrives DISABLE, so the copy runs no job
    const std::atomic<bool>* stop = nullptr;
    // False: an earlier refusal ended the send; each object is reported as not sent.
    bool write = true;
};

// Creates `objects` on the destination, each with its definer resolved. One the destination
// has already is replaced only when the decider says so (asked of "procedure p"), and comes back
// from its saved text when its replacement is refused. After the first refusal nothing more is
// written. Returns a line per object.
std::vector<ObjectOutcome> SendObjects(DatabaseSession& destination,
                                       const std::vector<StoredObject>& objects, Definers& definers,
                                       ObjectSettings& settings);

}  // namespace tablemill
