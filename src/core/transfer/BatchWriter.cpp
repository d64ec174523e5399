#include "BatchWriter.h"

#include "connection/DatabaseError.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {
// Room for the command byte of the packet and a safety margin.
constexpr qsizetype kPacketMargin = 1024;
constexpr unsigned kPacketTooLarge = 1153;  // the server's ER_NET_PACKET_TOO_LARGE
constexpr QByteArrayView kSavepoint = "SAVEPOINT tablemill_batch";
constexpr QByteArrayView kRollbackToSavepoint = "ROLLBACK TO SAVEPOINT tablemill_batch";

// The most a value takes in a statement: every byte escaped or written as two hex digits,
// plus quotes and the separator.
qsizetype WrittenSize(const FieldValue& value) {
    return 2 * static_cast<qsizetype>(value.bytes().size()) + 8;
}

// The first warning of the last statement that is more than a note, as a refusal.
bool RefusingWarning(DatabaseSession& session, StatementFailure& failure) {
    return !TryRun(failure, [&] {
        RowSet rows = session.query(QStringLiteral("SHOW WARNINGS"), ResultMode::Buffered);
        for (; !rows.eof(); rows.moveNext()) {
            if (rows.field(0).text().compare(QLatin1String("Note"), Qt::CaseInsensitive) == 0)
                continue;
            throw DatabaseError(rows.field(1).text().toUInt(), rows.field(2).text());
        }
    });
}
}  // namespace

BatchWriter::BatchWriter(DatabaseSession& destination, const QString& table,
                         std::vector<ColumnForm> forms, bool transactional, const Limits& limits,
                         const QString& columns)
    : destination_(destination),
      table_(table),
      forms_(std::move(forms)),
      transactional_(transactional),
      // The session knows how it reads a backslash inside '...' (NO_BACKSLASH_ESCAPES).
      backslashEscapes_(destination.backslashEscapes()),
      limits_(limits),
      prefix_(
          QStringLiteral("INSERT INTO %1%2 VALUES").arg(QuoteIdentifier(table), columns).toUtf8()) {
    batch_.clear(static_cast<int>(forms_.size()));
}

BatchWriter::~BatchWriter() = default;

bool BatchWriter::addRow(const FieldValue* values) {
    if (stopped_) return false;
    const int columns = batch_.columns();
    qsizetype rowBytes = 4;
    for (int c = 0; c < columns; ++c) rowBytes += WrittenSize(values[c]);
    const qsizetype limit = limits_.packetBytes - kPacketMargin - prefix_.size();
    // A row that does not fit beside the others starts a batch of its own.
    if (batch_.rows() > 0 && batchBytes_ + rowBytes > limit && !send()) return false;
    if (rowBytes > limit && exactRowSize(values) > limit) {
        if (binaryRowSize(values) > limits_.packetBytes - kPacketMargin) {
            // The server would refuse this row and drop the connection, and the uncommitted
            // rows before it would go with it. Refuse it here as the server would; stop()
            // commits them.
            stop({kPacketTooLarge,
                  QStringLiteral("Got a packet bigger than 'max_allowed_packet' bytes")});
            return false;
        }
        loneRow_ = true;
        for (int c = 0; c < columns; ++c) batch_.appendValue(values[c]);
        batch_.endRow();
        const bool sent = send();
        loneRow_ = false;
        return sent;
    }
    for (int c = 0; c < columns; ++c) batch_.appendValue(values[c]);
    batch_.endRow();
    batchBytes_ += rowBytes;
    return batchBytes_ < limits_.statementBytes || send();
}

void BatchWriter::abandon() {
    stopped_ = true;
    if (!inTransaction_) return;
    inTransaction_ = false;
    StatementFailure ignored;  // a lost connection rolls back by itself
    TryExecute(destination_, "ROLLBACK", ignored);
}

qsizetype BatchWriter::binaryRowSize(const FieldValue* values) const {
    qsizetype size = 64 + 4 * batch_.columns();  // header, null bitmap, parameter types
    for (int c = 0; c < batch_.columns(); ++c) size += values[c].bytes().size() + 9;
    return size;
}

qsizetype BatchWriter::rowBytes(int row) const {
    qsizetype size = 0;
    for (int c = 0; c < batch_.columns(); ++c) size += batch_.value(row, c).bytes().size();
    return size;
}

bool BatchWriter::finish() {
    // A table that fits in one batch goes as one plain statement: no transaction, savepoint
    // or prepared statement, one round trip.
    standalone_ = !inTransaction_ && rowsWritten_ == 0;
    if (!stopped_ && batch_.rows() > 0) send();
    standalone_ = false;
    // Committed here whatever the session's autocommit, and the COMMIT's answer checked; a
    // lone statement the session's autocommit has committed already needs no round trip more.
    if (!stopped_ && (inTransaction_ || destination_.inTransaction())) commit();
    return !stopped_;
}

qsizetype BatchWriter::exactRowSize(const FieldValue* values) const {
    qsizetype size = 2 * batch_.columns();  // parentheses and separators
    for (int c = 0; c < batch_.columns(); ++c) {
        const QByteArrayView bytes = values[c].bytes();
        size += LiteralSize(bytes.data(), bytes.size(), values[c].isNull(),
                            forms_[static_cast<size_t>(c)], backslashEscapes_);
    }
    return size;
}

void BatchWriter::appendRowText(QByteArray& out, int row) const {
    out.append('(');
    for (int c = 0; c < batch_.columns(); ++c) {
        if (c > 0) out.append(", ", 2);
        const FieldValue value = batch_.value(row, c);
        const QByteArrayView bytes = value.bytes();
        AppendLiteral(out, bytes.data(), bytes.size(), value.isNull(),
                      forms_[static_cast<size_t>(c)], backslashEscapes_);
    }
    out.append(')');
}

bool BatchWriter::runPrepared(BulkStatement& statement, StatementFailure& failure) {
    const int rows = batch_.rows();
    const int columns = batch_.columns();
    const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    bulkData_.resize(cells);
    bulkLengths_.resize(cells);
    bulkNulls_.resize(cells);
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            const size_t i =
                static_cast<size_t>(c) * static_cast<size_t>(rows) + static_cast<size_t>(r);
            const FieldValue value = batch_.value(r, c);
            bulkData_[i] = value.bytes().data();
            bulkLengths_[i] = static_cast<unsigned long>(value.bytes().size());
            bulkNulls_[i] = value.isNull() ? 1 : 0;
        }
    }
    quint64 written = 0;
    return TryRun(failure,
                  [&] {
                      written = statement.execute(static_cast<unsigned>(rows), bulkData_.data(),
                                                  bulkLengths_.data(), bulkNulls_.data());
                  }) &&
           checkWritten(written, statement.warningCount(), rows, failure);
}

bool BatchWriter::checkWritten(quint64 written, unsigned warnings, int rows,
                               StatementFailure& failure) {
    if (warnings > 0 && RefusingWarning(destination_, failure)) return false;
    if (written == static_cast<quint64>(rows)) return true;
    failure = {0, QStringLiteral("The destination wrote %1 of %2 rows.").arg(written).arg(rows),
               destination_.side()};
    return false;
}

bool BatchWriter::executeText(StatementFailure& failure, int rows) {
    return TryExecute(destination_, text_, failure) &&
           checkWritten(destination_.affectedRows(), destination_.warningCount(), rows, failure);
}

QByteArray BatchWriter::placeholders() const {
    QByteArray sql = prefix_ + '(';
    for (size_t c = 0; c < forms_.size(); ++c) {
        if (c > 0) sql.append(", ");
        sql.append(Placeholder(forms_[c]));
    }
    sql.append(')');
    return sql;
}

bool BatchWriter::runBatch(StatementFailure& failure) {
    std::vector<bool> binary;
    for (const ColumnForm& form : forms_) binary.push_back(form.binary());
    if (batch_.rows() > 1 && !bulkPrepared_ && limits_.bulk && !standalone_) {
        bulkPrepared_ = true;
        bulk_ = destination_.prepareBulk(placeholders(), binary);
    }
    if (batch_.rows() > 1 && bulk_ && !standalone_) return runPrepared(*bulk_, failure);
    if (loneRow_) {
        if (!single_ && !TryRun(failure, [&] {
                single_ = destination_.prepareSingle(placeholders(), binary);
                if (!single_)
                    throw DatabaseError(
                        kPacketTooLarge,
                        QStringLiteral("Got a packet bigger than 'max_allowed_packet' bytes"));
            })) {
            return false;
        }
        return runPrepared(*single_, failure);
    }
    text_ = prefix_;
    for (int r = 0; r < batch_.rows(); ++r) {
        if (r > 0) text_.append(',');
        appendRowText(text_, r);
    }
    return executeText(failure, batch_.rows());
}

bool BatchWriter::send() {
    if (!standalone_ && !begin()) return false;
    const int rows = batch_.rows();
    StatementFailure failure;
    if (runBatch(failure)) {
        rowsWritten_ += rows;
        bytesWritten_ += batch_.bytes();
    } else if (rows == 1) {
        stop(failure);
        return false;
    } else {
        // Find out which rows the refused batch left, then write the rest one by one.
        int alreadyIn = 0;
        // A statement of its own may have been refused after it was committed (a warning):
        // count what it left rather than write it twice.
        if (transactional_ && !standalone_) {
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
            alreadyIn = static_cast<int>(qBound(qint64{0}, count - rowsWritten_, qint64{rows}));
            rowsWritten_ += alreadyIn;
            for (int row = 0; row < alreadyIn; ++row) bytesWritten_ += rowBytes(row);
            // Rows that went in with a changed value cannot be taken back: stop at once.
            if (alreadyIn == rows) {
                stop(failure);
                return false;
            }
        }
        if (!replay(alreadyIn)) return false;
    }
    uncommittedBytes_ += batch_.bytes();
    batch_.clear(batch_.columns());
    batchBytes_ = 0;
    if (uncommittedBytes_ >= limits_.commitBytes && inTransaction_) return commit();
    return true;
}

bool BatchWriter::replay(int firstRow) {
    for (int row = firstRow; row < batch_.rows(); ++row) {
        text_ = prefix_;
        appendRowText(text_, row);
        StatementFailure failure;
        if (!executeText(failure, 1)) {
            stop(failure);
            return false;
        }
        ++rowsWritten_;
        bytesWritten_ += rowBytes(row);
    }
    return true;
}

bool BatchWriter::runFirst(const QByteArray& statement) {
    if (stopped_ || !begin()) return false;
    StatementFailure failure;
    if (TryExecute(destination_, statement, failure)) return true;
    stop(failure);
    return false;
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
    if (allOrNothing_)
        abandon();
    else
        commit();
    stopped_ = true;
    failure_ = failure;
}

}  // namespace tablemill
