#pragma once

#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "RowBlock.h"
#include "SendReport.h"

namespace tablemill {

class RowSet;

// Reads a streamed result on a thread of its own into a few blocks that the writing thread
// takes in turn, so the source sends while the destination stores. Memory stays at a few
// blocks whatever the number of rows.
class RowReader {
  public:
    // Why reading ended before the last row: what failed, and its error.
    struct Failure {
        SendOperation operation = SendOperation::RowsEnd;
        std::exception_ptr error;
    };

    // `rows` belongs to the reader until it is stopped.
    RowReader(RowSet& rows, qsizetype blockBytes, int blockCount = 3);
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // The next block of rows, or null after the last. Valid until the next call.
    const RowBlock* next();
    // For consumers on several threads: the next filled block (none after the last), which
    // stays valid until it is given back with release().
    std::optional<size_t> take();
    const RowBlock& block(size_t index) const { return blocks_[index]; }
    void release(size_t index);
    // Ends reading (also in the middle of the rows) and waits for the thread.
    void stop();
    // Set when reading failed; complete once next() has returned null or stop() has run.
    const Failure* failure() const { return failed_ ? &failure_ : nullptr; }

  private:
    void run();
    bool fill(RowBlock& block);

    RowSet& rows_;
    qsizetype blockBytes_;
    std::vector<RowBlock> blocks_;
    std::deque<size_t> free_;
    std::deque<size_t> filled_;
    bool holding_ = false;
    size_t held_ = 0;
    bool done_ = false;
    bool stopping_ = false;
    bool failed_ = false;
    Failure failure_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

}  // namespace tablemill
