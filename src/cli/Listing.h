#pragma once

#include <QStringList>

#include "CommandLine.h"
#include "connection/ConnectionTest.h"

namespace tablemill {
class TableList;
}

namespace tablemill::cli {

class Console;
class ConsoleUserInterface;

// Opens a session with the connection of `side`. When it fails, writes the one line that
// names the database, the server's text and its number, and returns false.
bool CheckReachable(Console& console, const ProfileSource& profiles, Side side,
                    ConnectionProbe& probe);

// Fills the list as "Next >" does, failures named after `side`; false when one was told.
bool FillList(ConsoleUserInterface& ui, const ProfileSource& profiles, TableList& list, Side side);

// Selects the named entries. A name the list lacks is a usage error: the command stops before
// it changes anything.
void SelectNamed(TableList& list, const QStringList& names, Side side, Command command);

// A send's tables in the order it copies them: from the last entry of the listing to the first.
QStringList SendOrder(const QStringList& entries);
// The named tables in that order. A name the list lacks is a usage error.
QStringList NamedInSendOrder(const TableList& list, const QStringList& names, Side side);

}  // namespace tablemill::cli
