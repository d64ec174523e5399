#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

namespace tablemill {

// The one source session of a send, shared by the tables it writes at once: they read it one
// after another, in the send's order, so every table shows the session's one snapshot.
class SourceTurns {
  public:
    explicit SourceTurns(size_t tables) : done_(tables, false) {}

    // Waits until every table before `table` has read (or will not read) and the session is
    // free, then holds it. A table that already had its turn (a copy written again) waits only
    // for the session.
    void take(size_t table);
    // Gives the session up after `table` read it.
    void release(size_t table);
    // `table` will not read (again): later tables need not wait for it.
    void pass(size_t table);

  private:
    void finish(size_t table);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> done_;
    size_t next_ = 0;
    bool busy_ = false;
};

}  // namespace tablemill
