#include "BatchWriter.h"

#include "SqlText.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {
// Room for the command byte of the packet and a safety margin.
constexpr qsizetype kPacketMargin = 1024;
constexpr unsigned kPacketTooLarge = 1153;  // the server's ER_NET_PACKET_TOO_LARGE
constexpr QByteArrayView kSavepoint = "SAVEPOINT tablemill_batch";
constexpr QByteArrayView kRollbackToSavepoint = "ROLLBACK TO SAVEPOINT tablemill_batch";
}  // namespace

BatchWriter::BatchWriter(DatabaseSession& destination, const QString& table, bool transactional,
                         const Limits& limits)
    : destination_(destination),
      table_(table),
      transactional_(transactional),
      limits_(limits),
      prefix_(QStringLiteral("INSERT INTO %1 VALUES").arg(QuoteIdentifier(table)).toUtf8()) {
    batch_.reserve(limits_.statementBytes + (64 << 10));
    batch_ = prefix_;
}

QByteArray& BatchWriter::beginRow() {
    if (!rowStarts_.empty()) batch_.append(',');
    rowStarts_.push_back(batch_.size());
    batch_.append('(');
    return batch_;
}

bool BatchWriter::endRow() {
    batch_.append(')');
    if (stopped_) return false;
    const qsizetype rows = static_cast<qsizetype>(rowStarts_.size());
    if (batch_.size() > limits_.packetBytes - kPacketMargin && rows > 1) {
        // The newest row does not fit beside the others: they go first, it starts a new batch.
        if (!send(rows - 1, rowStarts_.back() - 1)) return false;
    }
    if (batch_.size() > limits_.packetBytes - kPacketMargin) {
        // The server would refuse this row and drop the connection, and the uncommitted rows
        // before it would go with it. Refuse it here as the server would; stop() commits them.
        stop({kPacketTooLarge,
              QStringLiteral("Got a packet bigger than 'max_allowed_packet' bytes")});
        return false;
    }
    if (batch_.size() >= limits_.statementBytes) {
        return send(static_cast<qsizetype>(rowStarts_.size()), batch_.size());
    }
    return true;
}

bool BatchWriter::finish() {
    if (!stopped_ && !rowStarts_.empty()) {
        send(static_cast<qsizetype>(rowStarts_.size()), batch_.size());
    }
    if (!stopped_ && inTransaction_) commit();
    return !stopped_;
}

bool BatchWriter::begin() {
    if (!transactional_) return true;
    StatementFailure failure;
    if (!inTransaction_) {
        if (!TryExecute(destination_, "START TRANSACTION", failure)) {
            stop(failure);
            return false;
        }
        inTransaction_ = true;
    }
    if (!TryExecute(destination_, kSavepoint, failure)) {
        stop(failure);
        return false;
    }
    return true;
}

// Sends the first `rowCount` rows of the batch, which take its first `bytes` bytes, and removes
// them from the batch.
bool BatchWriter::send(qsizetype rowCount, qsizetype bytes) {
    if (!begin()) return false;
    StatementFailure failure;
    bool written = TryExecute(destination_, QByteArrayView(batch_.constData(), bytes), failure);
    if (written) {
        rowsWritten_ += rowCount;
    } else if (rowCount == 1) {
        stop(failure);
        return false;
    } else {
        // Find out which rows the refused statement left, then write the rest one by one.
        qsizetype alreadyIn = 0;
        if (transactional_) {
            StatementFailure rollback;
            if (!TryExecute(destination_, kRollbackToSavepoint, rollback)) {
                stop(failure);
                return false;
            }
        } else {
            qint64 count = 0;
            StatementFailure counting;
            const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + QuoteIdentifier(table_);
            if (!TryQueryNumber(destination_, sql, count, counting)) {
                stop(failure);
                return false;
            }
            alreadyIn = static_cast<qsizetype>(qBound<qint64>(0, count - rowsWritten_, rowCount));
            rowsWritten_ += alreadyIn;
        }
        if (!replay(alreadyIn, rowCount)) return false;
    }
    uncommittedBytes_ += bytes;
    // Keep whatever follows the sent rows (at most the one row that did not fit).
    const qsizetype rest = rowCount < static_cast<qsizetype>(rowStarts_.size())
                               ? rowStarts_[static_cast<size_t>(rowCount)]
                               : batch_.size();
    batch_.remove(prefix_.size(), rest - prefix_.size());
    rowStarts_.erase(rowStarts_.begin(), rowStarts_.begin() + rowCount);
    for (qsizetype& start : rowStarts_) start -= rest - prefix_.size();
    if (uncommittedBytes_ >= limits_.commitBytes && inTransaction_) return commit();
    return true;
}

bool BatchWriter::replay(qsizetype firstRow, qsizetype rowCount) {
    QByteArray single;
    for (qsizetype row = firstRow; row < rowCount; ++row) {
        const qsizetype start = rowStarts_[static_cast<size_t>(row)];
        const qsizetype end = row + 1 < static_cast<qsizetype>(rowStarts_.size())
                                  ? rowStarts_[static_cast<size_t>(row + 1)] - 1
                                  : batch_.size();
        single = prefix_;
        single.append(batch_.constData() + start, end - start);
        StatementFailure failure;
        if (!TryExecute(destination_, single, failure)) {
            stop(failure);
            return false;
        }
        ++rowsWritten_;
    }
    return true;
}

bool BatchWriter::commit() {
    StatementFailure failure;
    inTransaction_ = false;
    uncommittedBytes_ = 0;
    if (TryExecute(destination_, "COMMIT", failure)) return true;
    stopped_ = true;
    failure_ = failure;
    return false;
}

// Keeps the rows written before the refused one and remembers why the statement was refused.
void BatchWriter::stop(const StatementFailure& failure) {
    if (inTransaction_) commit();
    stopped_ = true;
    failure_ = failure;
}

}  // namespace tablemill
