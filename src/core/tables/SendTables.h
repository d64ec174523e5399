#pragma once

#include <atomic>
#include <functional>

#include "connection/ConnectionProfile.h"
#include "transfer/SendRequest.h"

namespace tablemill {

class TableList;
class UserInterface;

// A send as the tables screen starts it: what to send besides the selected tables.
struct SendOptions : SendSettings {
    // Hears the send's events after the screen has shown them (the bar's text, say).
    SendObserver* observer = nullptr;
    // Set (from a signal handler, say) to stop the send cleanly: the table being copied is
    // left as it was before the send, later tables are not sent.
    const std::atomic<bool>* stop = nullptr;
    // Runs each read and edit of the two lists, which belong to whoever made them: the window
    // program runs a send off its own thread and the lists' edits back on it. Unset: directly.
    std::function<void(const std::function<void()>&)> listAccess = nullptr;
};

// "Send Table(s) to MySQL #2" (source Side::One, PushButton3_Click) and "Send Table(s) to
// MySQL #1" (source Side::Two, PushButton8_Click): copies the selected tables of the source
// side's list into the other side's database, structure first, then every row, from the last
// selected entry to the first. It asks before it replaces a table the destination list shows,
// reports each failure in the send handler's boxes with its step, moves the busy pointer and
// the progress bar, and edits the lists as each table ends. `list1` and `list2` are the tables
// screen's lists of profile #1 and #2. Returns what became of each selected table.
SendReport SendTables(UserInterface& ui, const ProfileSource& profiles, TableList& list1,
                      TableList& list2, Side source, const SendOptions& options = {});

}  // namespace tablemill
