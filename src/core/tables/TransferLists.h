#pragma once

#include <QString>

namespace tablemill {

class TableList;

// True when an entry of `list` equals `name` after both are lower-cased.
bool ListContains(const TableList& list, const QString& name);

// Removes the entry whose text equals `name` exactly (letter case included), if there is one.
void ListRemove(TableList& list, const QString& name);

}  // namespace tablemill
