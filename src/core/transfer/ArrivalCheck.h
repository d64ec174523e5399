#pragma once

#include <QString>
#include <functional>

#include "StatementFailure.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

// Counts a copied table's rows through a destination session that wrote none of them, so that
// what the writing sessions alone can see (rows never committed, rows a server let go) is
// caught before the send reports the table copied. The session is opened on first use.
class ArrivalCheck {
  public:
    explicit ArrivalCheck(std::function<void(DatabaseSession&)> open);

    // True when `target` shows `rowsRead` rows to an outside session; otherwise `failure`
    // names both numbers (or why they could not be counted). `table` is the name the user knows.
    // Opens the session now rather than on first use. Throws DatabaseError.
    void open() { open_(session_); }
    // Its session was lost with the others: the next check opens another.
    void forget() {
        if (session_.isOpen()) session_.close();
    }
    bool confirm(const QString& table, const QString& target, qint64 rowsRead,
                 StatementFailure& failure);

  private:
    std::function<void(DatabaseSession&)> open_;
    DatabaseSession session_;
};

}  // namespace tablemill
