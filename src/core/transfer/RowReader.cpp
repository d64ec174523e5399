/*
 * Runs a reader thread that fills a fixed pool of blocks from the row set while consumers empty
 * them. Block indexes move from free_ to filled_ and back through release(), all under one mutex,
 * and one condition variable wakes both sides. The reader stops after the last row, after a
 * failure or after stop(). It then sets done_, so take() returns nothing once filled_ is drained.
 */
#include "RowReader.h"

#include "connection/RowSet.h"

namespace tablemill {

// Every block starts free, and the thread starts in the body, so every member it reads is already
// built.
RowReader::RowReader(RowSet& rows, qsizetype blockBytes, int blockCount)
    : rows_(rows), blockBytes_(blockBytes), blocks_(static_cast<size_t>(blockCount)) {
    for (size_t i = 0; i < blocks_.size(); ++i) free_.push_back(i);
    thread_ = std::thread([this] { run(); });
}

RowReader::~RowReader() {
    stop();
}

void RowReader::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

const RowBlock* RowReader::next() {
    // A block got through next() is given back only here, so at most one is held this way.
    if (holding_) {
        holding_ = false;
        release(held_);
    }
    const std::optional<size_t> index = take();
    if (!index) return nullptr;
    held_ = *index;
    holding_ = true;
    return &blocks_[held_];
}

std::optional<size_t> RowReader::take() {
    std::unique_lock lock(mutex_);
    // Filled blocks still go out after done_, so the last partial block arrives before the end.
    changed_.wait(lock, [this] { return !filled_.empty() || done_; });
    if (filled_.empty()) return std::nullopt;
    const size_t index = filled_.front();
    filled_.pop_front();
    return index;
}

void RowReader::release(size_t index) {
    {
        std::lock_guard lock(mutex_);
        free_.push_back(index);
    }
    changed_.notify_all();
}

// Reads rows into `block` until it is full; returns false after the last row or a failure.
bool RowReader::fill(RowBlock& block) {
    const int columns = rows_.isOpen() ? rows_.fieldCount() : 0;
    block.clear(columns);
    SendOperation operation = SendOperation::RowsEnd;
    try {
        // A row is added while the block is under blockBytes_, so a block can go past that limit
        // by one row.
        while (block.footprint() < blockBytes_) {
            operation = SendOperation::RowsEnd;
            if (rows_.eof()) return false;
            for (int c = 0; c < columns; ++c) block.appendValue(rows_.field(c));
            block.endRow();
            operation = SendOperation::RowsAdvance;
            rows_.moveNext();
        }
        return true;
    } catch (...) {
        std::lock_guard lock(mutex_);
        failed_ = true;
        failure_ = {operation, std::current_exception()};
        return false;
    }
}

void RowReader::run() {
    bool more = true;
    while (more) {
        size_t index = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !free_.empty() || stopping_; });
            if (stopping_) break;
            index = free_.front();
            free_.pop_front();
        }
        more = fill(blocks_[index]);
        {
            std::lock_guard lock(mutex_);
            filled_.push_back(index);
        }
        changed_.notify_all();
    }
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
}

}  // namespace tablemill
