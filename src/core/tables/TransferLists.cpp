/*
 * Looks up and removes table names in a TableList, the lookup ignoring letter case and the removal
 * matching exactly.
 */
#include "TransferLists.h"

#include "tables/TableList.h"

namespace tablemill {

bool ListContains(const TableList& list, const QString& name) {
    return list.containsIgnoringCase(name);
}

void ListRemove(TableList& list, const QString& name) {
    const qsizetype index = list.entries().indexOf(name);
    if (index >= 0) list.removeAt(static_cast<int>(index));
}

}  // namespace tablemill
