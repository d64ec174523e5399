#pragma once

#include "tables/SendTables.h"

namespace tablemill {

class TableList;
class UserInterface;
class Windows;

// Runs one send (SendTables) on a thread of its own while this thread goes on with the
// window's events, so that the window repaints, moves and resizes at any moment. Its boxes,
// questions and list edits come back to this thread at the moments the send reaches them and
// it waits for their answers. `showStatus` gets the progress text (the table, rows, pace, time
// left) while it runs and the outcome once it has ended. Closing a window meanwhile (or
// Windows::stopSend) stops the send the clean way (the copy in progress goes, the old table
// stays), and after a close the program ends once the send has. Returns when the send has
// ended.
SendReport SendOffThread(Windows& windows, UserInterface& ui, const ProfileSource& profiles,
                         TableList& list1, TableList& list2, Side source, SendOptions options,
                         const std::function<void(const QString&)>& showStatus);

}  // namespace tablemill
