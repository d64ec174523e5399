#pragma once

#include "SendReport.h"
#include "connection/ConnectionProfile.h"

namespace tablemill {

class TableList;
class UserInterface;

// "Send Table(s) to MySQL #2" (source Side::One, PushButton3_Click) and "Send Table(s) to
// MySQL #1" (source Side::Two, PushButton8_Click): copies the selected tables of the source
// side's list into the other side's database, structure first, then every row.
// `list1` and `list2` are the tables screen's lists of profile #1 and #2. Returns what became
// of each selected table.
SendReport SendTables(UserInterface& ui, const ProfileSource& profiles, TableList& list1,
                      TableList& list2, Side source, const SendOptions& options = {});

}  // namespace tablemill
