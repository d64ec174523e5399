#pragma once

#include "transfer/SendTables.h"

namespace tablemill {

class TableList;
class UserInterface;
class Windows;

// Runs one send (SendTables) on a thread of its own while this thread goes on with the
// window's events, so that the window repaints, moves and resizes at any moment. Its boxes,
// questions and list edits come back to this thread at the moments the send reaches them and
// it waits for their answers. Closing a window meanwhile stops the send the clean way (the copy
// in progress goes, the old table stays) and the program ends once it has. Returns when the
// send has ended.
SendReport SendOffThread(Windows& windows, UserInterface& ui, const ProfileSource& profiles,
                         TableList& list1, TableList& list2, Side source, SendOptions options);

}  // namespace tablemill
