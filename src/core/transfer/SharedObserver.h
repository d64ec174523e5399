#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "SendReport.h"

namespace tablemill {

// The send's observer as tables written at once reach it: one call at a time, the live figures
// of the table that started last only, and each table's end from the send's own thread, in the
// send's order.
class SharedObserver {
  public:
    explicit SharedObserver(SendObserver* target);
    ~SharedObserver();
    SharedObserver(const SharedObserver&) = delete;
    SharedObserver& operator=(const SharedObserver&) = delete;

    // The observer of one table thread; empty when the send has none.
    SendObserver* lane();
    void tableFinished(const TableOutcome& outcome);

  private:
    class Lane;

    std::mutex mutex_;
    SendObserver* target_;
    const Lane* current_ = nullptr;
    std::vector<std::unique_ptr<Lane>> lanes_;
};

}  // namespace tablemill
