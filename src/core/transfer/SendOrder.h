#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

#include "SourceSnapshot.h"

namespace tablemill {

class DatabaseSession;

// The destination's foreign keys between two tables of its database: (table, the table it
// points at).
using References = QList<QPair<QString, QString>>;
References ReadReferences(DatabaseSession& destination);

// The order in which a send with the full structure handles `tables` (given in the send's own
// order). A table that other tables of the send point at in the destination comes after them:
// each of those is replaced first, by a copy whose foreign keys come at the end of the send, so
// the table is no longer pointed at when its turn comes (otherwise its replacement would be
// refused, as its DROP would be). Sequences come first (a column's default may take the next
// value of one), views after every table and after the views they read, so that what they
// read exists. Otherwise the order stays.
QStringList FullStructureOrder(const QStringList& tables, const SourceCatalog& catalog,
                               const References& references);

// Which tables of an order made above start, when a send writes several at once, only once
// every table before them has ended: the first after the sequences, and a table that tables
// before it point at in the destination.
std::vector<bool> StartsAlone(const QStringList& order, const SourceCatalog& catalog,
                              const References& references);

}  // namespace tablemill
