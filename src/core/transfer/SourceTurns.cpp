/*
 * Gives the send's one source session to table threads one at a time, in table order, through a
 * mutex and a condition variable.
 */
#include "SourceTurns.h"

namespace tablemill {

void SourceTurns::take(size_t table) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !busy_ && (next_ == table || done_[table]); });
    busy_ = true;
}

void SourceTurns::release(size_t table) {
    {
        std::lock_guard lock(mutex_);
        busy_ = false;
        finish(table);
    }
    changed_.notify_all();
}

void SourceTurns::pass(size_t table) {
    {
        std::lock_guard lock(mutex_);
        finish(table);
    }
    changed_.notify_all();
}

void SourceTurns::finish(size_t table) {
    // Example: after pass(2), next_ stays 0; release(0) then moves it to 1, and release(1) moves
    // it to 3.
    done_[table] = true;
    while (next_ < done_.size() && done_[next_]) ++next_;
}

}  // namespace tablemill
