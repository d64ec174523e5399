#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "RowBlock.h"
#include "SqlText.h"
#include "StatementFailure.h"

namespace tablemill {

class BulkStatement;
class DatabaseSession;

// Writes the rows of one table in batches, each kept under the destination's packet limit,
// inside transactions committed in chunks. A batch runs as one prepared INSERT over all its
// rows where the server offers bulk execution, else as one multi-row INSERT; a batch of one
// row is the single-row statement INSERT INTO `t` VALUES(...). What the destination shows
// afterwards is what one statement per row would have left: when a batch is refused, its rows
// are replayed one by one as single-row statements, so that exactly the rows before the
// refused row stay, and the refused row's own failure is kept for the one box the caller shows.
// A statement the destination accepted with a warning that changed or dropped a value counts
// as refused, as does one that wrote fewer rows than it was given.
class BatchWriter {
  public:
    struct Limits {
        qsizetype statementBytes = 1 << 20;  // a batch is sent once it reaches this size
        qsizetype packetBytes = 1 << 24;     // the destination's max_allowed_packet
        qsizetype commitBytes = 32 << 20;    // a transaction is committed after this much
        bool bulk = true;  // false: multi-row INSERT statements even where bulk execution exists
    };

    // `forms`: how each column's values are written. `transactional`: the destination table
    // can roll a refused statement back; otherwise a refused batch may have left some of its
    // rows, which are counted rather than written twice. `columns`: " (`a`,`b`)" to name the
    // columns written, else every column in the table's order.
    BatchWriter(DatabaseSession& destination, const QString& table, std::vector<ColumnForm> forms,
                bool transactional, const Limits& limits, const QString& columns = {});
    ~BatchWriter();

    // Adds one row, a value per column. Returns false once a statement has been refused;
    // nothing more is written then.
    bool addRow(const FieldValue* values);
    // A refused statement rolls back everything since the last commit, instead of keeping the
    // rows before the refused one: for changes that only make sense whole.
    void allOrNothing() { allOrNothing_ = true; }
    // Runs `statement` in the transaction of the rows that follow it, before any of them: what
    // must change together with them (the rows they replace go). Returns false when refused.
    bool runFirst(const QByteArray& statement);
    // Writes what is left and commits. Returns false when a statement was refused.
    bool finish();
    // Writes nothing more and rolls back what is not committed.
    void abandon();

    bool stopped() const { return stopped_; }
    qint64 rowsWritten() const { return rowsWritten_; }
    qint64 bytesWritten() const { return bytesWritten_; }
    const StatementFailure& failure() const { return failure_; }

  private:
    bool send();
    bool runBatch(StatementFailure& failure);
    bool runPrepared(BulkStatement& statement, StatementFailure& failure);
    bool checkWritten(quint64 written, unsigned warnings, int rows, StatementFailure& failure);
    bool executeText(StatementFailure& failure, int rows);
    void appendRowText(QByteArray& out, int row) const;
    qsizetype exactRowSize(const FieldValue* values) const;
    qsizetype binaryRowSize(const FieldValue* values) const;
    QByteArray placeholders() const;
    qsizetype rowBytes(int row) const;
    bool replay(int firstRow);
    bool begin();
    bool commit();
    void stop(const StatementFailure& failure);

    DatabaseSession& destination_;
    QString table_;
    std::vector<ColumnForm> forms_;
    bool transactional_;
    bool backslashEscapes_;
    Limits limits_;
    QByteArray prefix_;  // INSERT INTO `t` VALUES
    RowBlock batch_;
    qsizetype batchBytes_ = 0;  // what the batch's statement takes at most
    QByteArray text_;
    std::unique_ptr<BulkStatement> bulk_;
    bool bulkPrepared_ = false;
    // A row too large for a text statement travels alone, its values in the binary protocol.
    std::unique_ptr<BulkStatement> single_;
    bool loneRow_ = false;
    bool standalone_ = false;  // the table's only batch, sent outside any transaction
    std::vector<const char*> bulkData_;
    std::vector<unsigned long> bulkLengths_;
    std::vector<char> bulkNulls_;
    qsizetype uncommittedBytes_ = 0;
    qint64 rowsWritten_ = 0;
    qint64 bytesWritten_ = 0;
    bool inTransaction_ = false;
    bool allOrNothing_ = false;
    bool stopped_ = false;
    StatementFailure failure_;
};

}  // namespace tablemill
