/*
 * Copies one table over several pairs of source and destination sessions at once, each pair
 * working through key ranges. CopyInRanges plans the ranges and starts one thread per pair. Each
 * RangeRun::work takes ranges from a shared atomic index and streams each one through a RowReader
 * into a single BatchWriter that it keeps across its ranges, then finishes or abandons that
 * writer. A shared halt flag stops all pairs after a stop request, a refusal or a read failure.
 * Counts and the first failure are gathered under a mutex and turned into a RowCopyResult. It
 * returns nothing when the table does not split or there are fewer than two pairs.
 */
#include "RangeCopy.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "KeyRanges.h"
#include "RowDigests.h"
#include "RowReader.h"
#include "SendLog.h"
#include "SqlText.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {

// 512 KiB.
constexpr qsizetype kBlockBytes = 512 << 10;  // per reader: several read at once
// Ranges per writer: a writer that finishes early takes another's share.
constexpr int kRangesPerWriter = 4;

// One table's ranges, handed to the writers as they ask, and what they came to.
class RangeRun {
  public:
    // For example, a 1 MiB statement limit over 4 writers gives 256 KiB each. A 128 KiB limit
    // would give 32 KiB, so the 64 KiB floor applies.
    RangeRun(SendLog& log, const RowRequest& request, QStringList ranges, int writers)
        : log_(log),
          request_(request),
          settings_(request.settings),
          limits_(settings_.limits),
          ranges_(std::move(ranges)) {
        // The writers share one writer's statement memory (and the client library's buffers,
        // which grow to the largest statement sent).
        limits_.statementBytes = qMax<qsizetype>(64 << 10, limits_.statementBytes / writers);
    }

    // One writer: `source` reads its ranges, `destination` writes them.
    void work(DatabaseSession& source, DatabaseSession& destination);
    void finish(RowCopyResult& result) const;

  private:
    bool halted() const { return halt_.load(std::memory_order_relaxed); }
    std::optional<QString> nextRange();
    // Streams one range into `writer` (made with the first range's column forms).
    void copyRange(DatabaseSession& source, DatabaseSession& destination, const QString& range,
                   std::unique_ptr<BatchWriter>& writer);
    bool writeBlock(const RowBlock& block, BatchWriter& writer);
    void ended(BatchWriter* writer);

    SendLog& log_;
    const RowRequest& request_;
    const RowCopySettings& settings_;
    BatchWriter::Limits limits_;
    const QStringList ranges_;
    std::atomic<int> next_{0};
    std::atomic<bool> halt_{false};
    std::atomic<qint64> rowsRead_{0};
    std::mutex mutex_;  // the digests, the counts below and the failure
    qint64 rowsWritten_ = 0;
    qint64 bytesWritten_ = 0;
    bool stopped_ = false;
    bool readFailed_ = false;
    bool refused_ = false;
    StatementFailure failure_;
};

std::optional<QString> RangeRun::nextRange() {
    // fetch_add gives each index to exactly one writer. Indexes past the end, which every writer
    // reaches, just end its loop.
    const int index = next_.fetch_add(1);
    if (halted() || index >= ranges_.size()) return std::nullopt;
    // Each range is read under the send's own condition as well.
    return BothConditions(settings_.where, ranges_[index]);
}

bool RangeRun::writeBlock(const RowBlock& block, BatchWriter& writer) {
    std::vector<FieldValue> values(static_cast<size_t>(block.columns()));
    for (int r = 0; r < block.rows(); ++r) {
        // Checked before each row, so a halt elsewhere stops this writer mid-block.
        if (halted()) return false;
        for (int c = 0; c < block.columns(); ++c)
            values[static_cast<size_t>(c)] = block.value(r, c);
        if (!writer.addRow(values.data())) {
            std::lock_guard lock(mutex_);
            // Only the first refusal's failure is kept; later ones just confirm the halt.
            if (!refused_) failure_ = writer.failure();
            refused_ = true;
            halt_ = true;
            return false;
        }
    }
    // Digests are added only once the whole block was written, under the mutex because the digests
    // are shared by every writer.
    if (settings_.digests) {
        std::lock_guard lock(mutex_);
        for (int r = 0; r < block.rows(); ++r) {
            for (int c = 0; c < block.columns(); ++c)
                values[static_cast<size_t>(c)] = block.value(r, c);
            settings_.digests->add(values.data(), block.columns());
        }
    }
    // `+=` on the atomic returns the new total for all writers, and that total is what gets
    // logged.
    log_.rowsRead(request_.table, rowsRead_ += block.rows());
    return true;
}

void RangeRun::copyRange(DatabaseSession& source, DatabaseSession& destination,
                         const QString& range, std::unique_ptr<BatchWriter>& writer) {
    RowSet rows;
    const QString select =
        BuildSelectStatement(request_.table, request_.description, settings_.castAsDouble,
                             settings_.fullStructure, range);
    // A query that fails to open halts every pair as a read failure.
    if (!log_.attempt(SendOperation::ReadRows, request_.table,
                      [&] { rows = source.query(select, ResultMode::Streamed); })) {
        std::lock_guard lock(mutex_);
        readFailed_ = true;
        halt_ = true;
        return;
    }
    // The writer is made on this pair's first range, so its column forms come from that first
    // result and serve its later ranges.
    if (!writer) {
        const QString columns =
            settings_.fullStructure
                ? QStringLiteral(" (%1)").arg(StoredColumns(request_.description))
                : QString();
        writer = std::make_unique<BatchWriter>(
            destination, request_.target,
            ColumnForms(rows, request_.description, settings_.fullStructure),
            settings_.transactional, limits_, columns);
    }
    RowReader reader(rows, kBlockBytes);
    while (const RowBlock* block = reader.next()) {
        // A stop request is noticed once per block.
        if (settings_.stop && settings_.stop->load(std::memory_order_relaxed)) {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            halt_ = true;
        }
        if (halted() || !writeBlock(*block, *writer)) break;
    }
    // The reader is stopped before its failure is read.
    reader.stop();
    if (const RowReader::Failure* failure = reader.failure()) {
        // The stored error is rethrown inside attempt so the log records it under the operation
        // that failed.
        log_.attempt(failure->operation, request_.table,
                     [&] { std::rethrow_exception(failure->error); });
        std::lock_guard lock(mutex_);
        readFailed_ = true;
        halt_ = true;
    }
    // Closed only if still open after the reader stopped.
    if (rows.isOpen())
        log_.attempt(SendOperation::RowsClose, request_.table, [&] { rows.close(); });
}

void RangeRun::ended(BatchWriter* writer) {
    if (!writer) return;
    bool abandon = false;
    {
        // A stop or a refusal elsewhere leaves nothing of this writer's uncommitted rows; after
        // a reading failure the rows read are written, as one session would have written them.
        std::lock_guard lock(mutex_);
        // A stop or a refusal abandons this writer; a read failure alone still finishes it.
        abandon = halted() && !readFailed_;
    }
    if (abandon) {
        writer->abandon();
    } else if (!writer->finish()) {
        std::lock_guard lock(mutex_);
        if (!refused_) failure_ = writer->failure();
        refused_ = true;
    }
    // Counts are added even for an abandoned writer.
    std::lock_guard lock(mutex_);
    rowsWritten_ += writer->rowsWritten();
    bytesWritten_ += writer->bytesWritten();
}

void RangeRun::work(DatabaseSession& source, DatabaseSession& destination) {
    std::unique_ptr<BatchWriter> writer;
    while (const std::optional<QString> range = nextRange())
        copyRange(source, destination, *range, writer);
    ended(writer.get());
}

void RangeRun::finish(RowCopyResult& result) const {
    result.rowsRead = rowsRead_;
    result.rowsWritten = rowsWritten_;
    result.bytesWritten = bytesWritten_;
    // A stop takes precedence over a refusal, and a refusal over a read failure. With none of
    // them, `end` is left as it was.
    if (stopped_) {
        result.end = RowCopyResult::End::Stopped;
    } else if (refused_) {
        result.end = RowCopyResult::End::RefusedInParallel;
        result.failure = failure_;
    } else if (readFailed_) {
        result.end = RowCopyResult::End::ReadFailed;
    }
}

// The count and the ranges, read in the send's moment; empty when the table does not split.
std::optional<QStringList> PlanRanges(SendLog& log, const RowRequest& request, int writers,
                                      RowCopyResult& result) {
    const RowCopySettings& settings = request.settings;
    std::optional<SplitKey> key;
    QStringList ranges;
    // The split key, the count and the bounds are all read in one attempt on the request's own
    // source session.
    const bool read = log.attempt(SendOperation::ReadRows, request.table, [&] {
        key = FindSplitKey(request.source, request.table);
        if (!key) return;
        const QString filter = WhereClause(settings.where);
        RowSet count = request.source.query(
            QStringLiteral("SELECT COUNT(*) FROM ") + QuoteIdentifier(request.table) + filter,
            ResultMode::Buffered);
        result.expectedRows = count.field(0).text().toLongLong();
        // A table whose row count asks for fewer than two writers is not split.
        if (settings.writers.forTable(result.expectedRows) < 2) return;
        ranges = SplitConditions(request.source, request.table, *key, settings.where,
                                 result.expectedRows, writers * kRangesPerWriter);
    });
    // A failed read, or a table left with a single range, is not copied in ranges.
    if (!read || ranges.size() < 2) return std::nullopt;
    return ranges;
}

}  // namespace

std::optional<RowCopyResult> CopyInRanges(SendLog& log, const RowRequest& request) {
    const RowCopySettings& settings = request.settings;
    // Needs extra readers, at least two writer sessions and a way to get them.
    if (settings.readers.empty() || settings.writers.sessions() < 2 || !settings.writerSessions)
        return std::nullopt;
    RowCopyResult result;
    const std::optional<QStringList> ranges =
        PlanRanges(log, request, static_cast<int>(settings.readers.size()) + 1, result);
    if (!ranges) return std::nullopt;
    const std::vector<DatabaseSession*> writers = settings.writerSessions();
    std::vector<DatabaseSession*> readers{&request.source};
    readers.insert(readers.end(), settings.readers.begin(), settings.readers.end());
    // Pairs are limited by the smaller list. For example, 3 extra readers and 3 writer sessions
    // make 3 pairs, while ranges were planned for 4 × 4 = 16.
    const size_t count = qMin(readers.size(), writers.size());
    if (count < 2) return std::nullopt;
    log.rowsExpected(request.table, result.expectedRows);
    RangeRun run(log, request, *ranges, static_cast<int>(count));
    {
        // The jthreads join when this block ends, so `finish` runs only after every pair has
        // stopped.
        std::vector<std::jthread> threads;
        for (size_t w = 0; w < count; ++w)
            threads.emplace_back([&, w] { run.work(*readers[w], *writers[w]); });
    }
    // Called once every pair has finished reading from its source.
    if (settings.sourceRead) settings.sourceRead();
    run.finish(result);
    log.rowsWritten(request.table, result.rowsWritten, result.bytesWritten);
    return result;
}

}  // namespace tablemill
