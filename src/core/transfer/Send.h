#pragma once

#include <atomic>

#include "SendReport.h"
#include "SendRequest.h"

namespace tablemill {

// Sends the request's tables from its source to the other side: for each table its structure,
// then its rows, then it is put in place. `decider` answers the overwrite questions (every one
// first when several tables are written at once); `observer` hears of each table as it goes;
// setting `stop` ends the send cleanly (the table being copied stays as it was). Returns what
// became of every table. Shows nothing and asks nobody itself.
SendReport Send(const SendRequest& request, Decider& decider, SendObserver& observer,
                const std::atomic<bool>* stop = nullptr);

}  // namespace tablemill
