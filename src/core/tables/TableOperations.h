#pragma once

#include "connection/ConnectionProfile.h"

namespace tablemill {

class TableList;
class UserInterface;

inline const QString kPleaseSelectATable = QStringLiteral("Please select a table");
inline const QString kSelectJustOneToRename =
    QStringLiteral("Please select just one table to rename");

// "Delete Table(s)" of one side (PushButton4_Click for #1, PushButton9_Click for #2): drops
// every selected table of that side's database and removes its entry.
void DeleteTables(UserInterface& ui, const ProfileSource& profiles, TableList& list, Side side);

// "Rename Table" of one side (PushButton5_Click for #1, PushButton10_Click for #2): renames the
// one selected table to a name the user types.
void RenameTable(UserInterface& ui, const ProfileSource& profiles, TableList& list, Side side);

// "Select All" / "Deselect All" of one side (PushButton1/2_Click for #1, PushButton6/7_Click
// for #2).
void SetAllSelected(UserInterface& ui, TableList& list, Side side, bool selected);

}  // namespace tablemill
