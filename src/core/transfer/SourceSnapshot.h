#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace tablemill {

class DatabaseSession;

// What a send learns of the source database's tables once, before the first table.
struct SourceCatalog {
    // Each view, with the views of the database it reads.
    QHash<QString, QSet<QString>> views;
    QSet<QString> sequences;
    // Tables whose engine keeps no snapshot (MyISAM, Aria, MEMORY): each is read as it stands
    // when its turn comes.
    QSet<QString> withoutSnapshot;
};

SourceCatalog ReadSourceCatalog(DatabaseSession& source);

// Opens the read-only consistent-snapshot transaction in which the source session reads every
// table of a send, so that they all show one moment, as a single-transaction dump does. It
// lasts until the session closes. Throws DatabaseError.
void StartSnapshot(DatabaseSession& source);

}  // namespace tablemill
