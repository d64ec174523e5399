#pragma once

#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "connection/DatabaseSession.h"

namespace tablemill {

// Further source sessions that read a send's large tables at the very moment the send's own
// source session reads them, so that a table split among readers still shows one moment. As
// dump tools do, every session starts its consistent snapshot while one more session holds
// those tables with LOCK TABLES ... READ, so that nothing changes them in between. That needs
// the LOCK TABLES privilege on the source database (beside SELECT); without it, or when a
// session cannot be opened, the send's session reads every table alone, as before.
class SnapshotReaders {
  public:
    using Open = std::function<void(DatabaseSession&)>;

    // Starts the send's snapshot on `main`; with `extra` above 0, also on that many new
    // sessions that `open` sets up, for the large transactional tables among `tables`.
    // Throws DatabaseError when `main` cannot start its snapshot.
    void start(DatabaseSession& main, const QStringList& tables, int extra, const Open& open);
    // The further readers of `table`; none for a table the moment was not shared for.
    std::vector<DatabaseSession*> readersOf(const QString& table) const;

  private:
    // Opens the readers and holds `tables` through `lock`; false (and no readers) when either
    // cannot be done.
    bool hold(DatabaseSession& lock, const QStringList& tables, int extra, const Open& open);

    QSet<QString> held_;
    std::vector<std::unique_ptr<DatabaseSession>> readers_;
};

}  // namespace tablemill
