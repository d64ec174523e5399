#pragma once

#include <QString>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "SendReport.h"

namespace tablemill {

// Where a running send tells what happens: the caller's observer, one call at a time whichever
// table thread makes it, and the failures the report keeps.
class SendLog : public SendObserver {
  public:
    explicit SendLog(SendObserver& observer) : observer_(observer) {}

    // Runs `body`; whatever it throws is told as a failure of `operation` and false returned.
    bool attempt(SendOperation operation, const QString& table, const std::function<void()>& body);
    // Runs a test. A test that fails counts as passed: what it guards runs next.
    bool test(SendOperation operation, const QString& table,
              const std::function<bool()>& condition);
    void fail(SendOperation operation, const QString& table, const StatementFailure& failure);
    // The failures told so far, in order.
    std::vector<SendFailure> failures() const;
    // From now on, a failure of `table` that a lost connection caused is kept back, not told:
    // the table may yet carry on.
    void holdLostConnections(const QString& table);
    // The failures kept back for `table` so far, in order.
    std::vector<SendFailure> heldFailures(const QString& table) const;
    // Stops keeping back failures of `table`; those kept back are told now, in order, or with
    // `tell` false forgotten (the table carried on after them).
    void releaseHeld(const QString& table, bool tell);

    void failed(const SendFailure& failure) override;
    void tableStarted(const TableStart& start) override;
    void rowsExpected(const QString& table, qint64 rows) override;
    void rowsRead(const QString& table, qint64 rows) override;
    void rowsWritten(const QString& table, qint64 rows, qint64 bytes) override;
    void verifying(const QString& table) override;
    void tableEnded(const TableOutcome& outcome) override;
    void objectEnded(const ObjectOutcome& outcome) override;
    void reconnecting(const Reconnection& reconnection) override;

  private:
    template <typename Call>
    void tell(const Call& call) {
        std::lock_guard lock(mutex_);
        call();
    }

    SendObserver& observer_;
    mutable std::recursive_mutex mutex_;
    std::vector<SendFailure> failures_;
    std::map<QString, std::vector<SendFailure>> held_;
};

}  // namespace tablemill
