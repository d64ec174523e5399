/*
 * Spreads one table's rows over several destination sessions. The calling thread takes blocks from
 * the RowReader and queues their indexes. One thread per session pops them, copies each row into
 * its own BatchWriter and hands the block back to the reader. A shared halt flag, set by a refusal
 * or by `poll`, makes every writer skip the rows it has left and abandon. The result adds up the
 * writers' counts and keeps the failure of the first refusing writer in session order.
 */
#include "ParallelWriters.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "RowReader.h"

namespace tablemill {

namespace {

// The blocks handed from the reading side to the writers.
class BlockQueue {
  public:
    void push(size_t index) {
        {
            std::lock_guard lock(mutex_);
            blocks_.push_back(index);
        }
        // One block can feed only one writer, so one waiter is woken.
        changed_.notify_one();
    }
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }
    std::optional<size_t> pop() {
        std::unique_lock lock(mutex_);
        // After close the queue still hands out what it holds, so every queued block is taken and
        // released.
        changed_.wait(lock, [this] { return !blocks_.empty() || closed_; });
        // Empty here only once the queue is closed and drained.
        if (blocks_.empty()) return std::nullopt;
        const size_t index = blocks_.front();
        blocks_.pop_front();
        return index;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<size_t> blocks_;
    bool closed_ = false;
};

struct Worker {
    std::unique_ptr<BatchWriter> writer;
    std::thread thread;
    bool refused = false;
};

// One writer's thread: the blocks it takes from `queue`, row by row, until the queue closes or
// `halt` is set (by it, when its session refuses a row).
void WriteBlocks(Worker& worker, BlockQueue& queue, RowReader& reader, size_t columns,
                 std::atomic<bool>& halt) {
    BatchWriter& writer = *worker.writer;
    // One buffer is reused for every row this writer adds.
    std::vector<FieldValue> values(columns);
    while (const std::optional<size_t> index = queue.pop()) {
        const RowBlock& block = reader.block(*index);
        // Once halted, the rest of the block is skipped, but the block is still released below.
        for (int r = 0; r < block.rows() && !halt.load(std::memory_order_relaxed); ++r) {
            for (int c = 0; c < block.columns(); ++c)
                values[static_cast<size_t>(c)] = block.value(r, c);
            if (!writer.addRow(values.data())) {
                worker.refused = true;
                halt = true;
                break;
            }
        }
        reader.release(*index);
    }
    // A halt from any writer or from `poll` throws away this writer's uncommitted rows. Otherwise
    // its refusal at finish halts the others.
    if (halt.load()) {
        writer.abandon();
    } else if (!writer.finish()) {
        worker.refused = true;
        halt = true;
    }
}

}  // namespace

ParallelWriteResult WriteInParallel(
    RowReader& reader, const std::vector<DatabaseSession*>& sessions, const QString& target,
    const std::vector<ColumnForm>& forms, bool transactional, const BatchWriter::Limits& limits,
    const QString& columns,
    const std::function<bool(const RowBlock& block, qint64 rowsRead)>& poll) {
    ParallelWriteResult result;
    BlockQueue queue;
    std::atomic<bool> halt{false};
    std::vector<Worker> workers(sessions.size());
    for (size_t w = 0; w < workers.size(); ++w) {
        workers[w].writer = std::make_unique<BatchWriter>(*sessions[w], target, forms,
                                                          transactional, limits, columns);
    }
    for (Worker& worker : workers) {
        worker.thread = std::thread(WriteBlocks, std::ref(worker), std::ref(queue),
                                    std::ref(reader), forms.size(), std::ref(halt));
    }

    while (!halt.load()) {
        const std::optional<size_t> index = reader.take();
        if (!index) break;
        const RowBlock& block = reader.block(*index);
        result.rowsRead += block.rows();
        // The block `poll` refuses is still queued, so a writer hands it back to the reader.
        if (!poll(block, result.rowsRead)) {
            result.stopped = true;
            halt = true;
        }
        queue.push(*index);
    }
    queue.close();
    // Writers drain the queue before they end, handing every block back to the reader.
    for (Worker& worker : workers) worker.thread.join();

    for (Worker& worker : workers) {
        result.rowsWritten += worker.writer->rowsWritten();
        result.bytesWritten += worker.writer->bytesWritten();
        // First refusing worker in session order, not in time order.
        if (worker.refused && !result.refused) {
            result.refused = true;
            result.failure = worker.writer->failure();
        }
    }
    return result;
}

}  // namespace tablemill
