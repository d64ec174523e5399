#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "ExecuteSQL.h"

namespace tablemill {

class DatabaseSession;

// Writes the rows of one table as multi-row INSERT statements, each kept under the
// destination's packet limit, inside transactions committed in chunks. What the destination
// shows afterwards is what one INSERT per row would have left: when a statement is refused,
// its rows are replayed one by one so that exactly the rows before the refused row stay, and
// the refused row's own failure is kept for the one box the caller shows.
class BatchWriter {
  public:
    struct Limits {
        qsizetype statementBytes = 1 << 20;  // a batch is sent once it reaches this size
        qsizetype packetBytes = 1 << 24;     // the destination's max_allowed_packet
        qsizetype commitBytes = 32 << 20;    // a transaction is committed after this much
    };

    // `transactional`: the destination table can roll back a refused statement. Otherwise a
    // refused batch may have left some of its rows, which are counted rather than rewritten.
    BatchWriter(DatabaseSession& destination, const QString& table, bool transactional,
                const Limits& limits);

    // The buffer the caller appends one row's literals to, separated by ", ", between
    // beginRow() and endRow().
    QByteArray& beginRow();
    // Returns false once a statement has been refused; nothing more is written then.
    bool endRow();
    // Writes what is left and commits. Returns false when a statement was refused.
    bool finish();

    bool stopped() const { return stopped_; }
    const StatementFailure& failure() const { return failure_; }

  private:
    bool begin();
    bool send(qsizetype rowCount, qsizetype bytes);
    bool replay(qsizetype firstRow, qsizetype rowCount);
    bool commit();
    void stop(const StatementFailure& failure);

    DatabaseSession& destination_;
    QString table_;
    bool transactional_;
    Limits limits_;
    QByteArray prefix_;  // INSERT INTO `t` VALUES
    QByteArray batch_;
    std::vector<qsizetype> rowStarts_;  // offset of each row's "(" in batch_
    qsizetype uncommittedBytes_ = 0;
    qint64 rowsWritten_ = 0;
    bool inTransaction_ = false;
    bool stopped_ = false;
    StatementFailure failure_;
};

}  // namespace tablemill
