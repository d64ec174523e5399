#include "TableSync.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "BatchWriter.h"
#include "SchemaCopy.h"
#include "SendLog.h"
#include "SqlText.h"
#include "connection/DatabaseError.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

namespace {

constexpr qint64 kRowsPerRange = 16;         // about, where the keys are dense
constexpr qint64 kMostRanges = 1 << 18;      // bounds the digests held: a few MB whatever the size
constexpr qint64 kRowsPerRun = 16384;        // rows compared and changed in one transaction
constexpr qint64 kBeyond = qint64(1) << 62;  // one range for every value far above the source's
constexpr size_t kRunsPerRead = 1024;        // runs of ranges in one statement's condition

// The key's first column cut into ranges of equal width from the source's smallest value;
// range -1 holds every value below it and kBeyond every value from the source's last range on
// (rows only the target has). Where the grid lies well inside BIGINT the server works in
// whole numbers, every subtraction guarded so that none overflows; else in DECIMAL.
struct Grid {
    static constexpr qint64 kSafe = qint64(1) << 61;

    QString column;  // quoted
    qint64 low = 0;  // the source's smallest value
    qint64 width = qint64(1) << 40;
    qint64 ranges = 1;  // from low, each `width` wide; beyond them, kBeyond
    QString lowText = QStringLiteral("0");
    QString widthText = QStringLiteral("1099511627776");
    bool whole = true;  // the grid's bounds fit whole-number arithmetic

    // Sets the grid from the source's MIN, width and range count as the server spelled them.
    void set(const QString& min, const QString& step, qint64 count) {
        lowText = min;
        widthText = step;
        ranges = count;
        bool lowOk = false;
        bool widthOk = false;
        low = min.toLongLong(&lowOk);
        width = step.toLongLong(&widthOk);
        whole = lowOk && widthOk && low > -kSafe && low < kSafe && width > 0 && width < kSafe &&
                ranges <= kMostRanges && width <= (kSafe - low) / (ranges + 1);
    }
    QString start(qint64 range) const {
        // Every value from the last range's end on is in kBeyond.
        if (whole) return QString::number(low + std::min(range, ranges) * width);
        return QStringLiteral("CAST(%1 AS DECIMAL(65,0)) + %2 * %3")
            .arg(lowText)
            .arg(range)
            .arg(widthText);
    }
    QString rangeOf() const {
        if (whole) {
            return QStringLiteral("IF(%1 < %2, -1, IF(%1 >= %3, %4, (%1 - %2) DIV %5))")
                .arg(column, QString::number(low), start(ranges))
                .arg(kBeyond)
                .arg(width);
        }
        // Clamped before the division, whose whole-number result must fit BIGINT.
        return QStringLiteral(
                   "IF(%1 < %2, -1, LEAST(CAST(%1 AS DECIMAL(65,0)) - %2, "
                   "CAST(%3 AS DECIMAL(65,0)) * %4) DIV %3)")
            .arg(column, lowText, widthText)
            .arg(kBeyond);
    }
    QString rows(qint64 first, qint64 last) const {
        QStringList bounds;
        if (first >= 0) bounds.append(QStringLiteral("%1 >= %2").arg(column, start(first)));
        if (last < kBeyond && !(whole && last >= ranges))
            bounds.append(QStringLiteral("%1 < %2").arg(column, start(last + 1)));
        return bounds.isEmpty() ? QStringLiteral("TRUE") : bounds.join(QStringLiteral(" AND "));
    }
};

struct RangeDigest {
    qint64 rows = 0;
    quint64 digest = 0;
};
using RangeDigests = std::map<qint64, RangeDigest>;

struct Difference {
    qint64 range = 0;
    qint64 sourceRows = 0;
    qint64 targetRows = 0;
};

// Neighbouring ranges that differ, taken together.
struct Run {
    qint64 first = 0;
    qint64 last = 0;
    qint64 sourceRows = 0;
    qint64 targetRows = 0;
};

class Sync {
  public:
    Sync(SendLog& log, const SyncRequest& request) : log_(log), r_(request) {
        grid_.column = QuoteIdentifier(r_.key.columns.first());
        digest_ = RowDigestExpression(r_.description, r_.digest);
        for (const QString& column : r_.key.columns) keyColumns_.append(QuoteIdentifier(column));
        backslashEscapes_ = r_.destination.backslashEscapes();
    }

    // Runs `onTarget` on a thread of its own and `onSource` on this one: each server works at
    // once. Throws the source's failure, else the target's.
    static void BothAtOnce(const std::function<void()>& onTarget,
                           const std::function<void()>& onSource) {
        StatementFailure theirFailure;
        bool theirsDone = false;
        std::thread target([&] { theirsDone = TryRun(theirFailure, onTarget); });
        StatementFailure ourFailure;
        const bool oursDone = TryRun(ourFailure, onSource);
        target.join();
        if (!oursDone)
            throw DatabaseError(ourFailure.number, ourFailure.description, ourFailure.side);
        if (!theirsDone)
            throw DatabaseError(theirFailure.number, theirFailure.description, theirFailure.side);
    }

    SyncResult run() {
        StatementFailure failure;
        // A row that changes is deleted and written again: with the checks on, that would
        // cascade to, or be refused by, the rows of other tables that point at it.
        if (!r_.dryRun && !TryExecute(r_.destination,
                                      "SET @tablemill_checks = @@foreign_key_checks, "
                                      "foreign_key_checks = 0",
                                      failure)) {
            result_.end = SyncResult::End::Refused;
            result_.failure = failure;
            return result_;
        }
        if (!TryRun(failure, [&] { compare(); })) {
            result_.failure = failure;
            const bool sourceSide = failure.side && failure.side == r_.source.side();
            if (result_.end == SyncResult::End::Complete)
                result_.end = sourceSide ? SyncResult::End::ReadFailed : SyncResult::End::Refused;
        }
        StatementFailure restored;
        if (!r_.dryRun)
            TryExecute(r_.destination, "SET foreign_key_checks = @tablemill_checks", restored);
        return result_;
    }

  private:
    bool stopped() const { return r_.rows.stop && r_.rows.stop->load(std::memory_order_relaxed); }
    const QString& where() const { return r_.rows.where; }

    void compare() {
        makeGrid();
        log_.rowsExpected(r_.table, result_.sourceRows);
        if (!r_.rowByRow) {
            refill();
            return;
        }
        const std::vector<Difference> differing = differences();
        // Rows of equal ranges are compared already, as far as progress goes.
        compared_ = result_.counts.unchanged;
        log_.rowsRead(r_.table, compared_);
        const std::vector<Run> spans = runs(differing, kRowsPerRun);
        for (const Batch& batch : batches(spans)) {
            if (stopped()) {
                result_.end = SyncResult::End::Stopped;
                return;
            }
            if (!compareRows(spans, batch)) return;
        }
    }

    void makeGrid() {
        const QString column = grid_.column;
        const QString ranges = QStringLiteral("GREATEST(1, LEAST(COUNT(*) DIV %1, %2))")
                                   .arg(kRowsPerRange)
                                   .arg(kMostRanges);
        RowSet row = r_.source.query(
            QStringLiteral(
                "SELECT MIN(%1), FLOOR((CAST(MAX(%1) AS DECIMAL(65,0)) - MIN(%1)) / %2) + 1, "
                "COUNT(*), %2 FROM %3%4")
                .arg(column, ranges, QuoteIdentifier(r_.table), WhereClause(where())),
            ResultMode::Buffered);
        result_.sourceRows = row.field(2).text().toLongLong();
        if (result_.sourceRows == 0) return;  // every row of the target goes
        grid_.set(row.field(0).text(), row.field(1).text(), row.field(3).text().toLongLong());
    }

    RangeDigests readDigests(DatabaseSession& session, const QString& table,
                             const QString& condition) const {
        RowSet rows = session.query(
            QStringLiteral("SELECT %1, COUNT(*), BIT_XOR(%2) FROM %3%4 GROUP BY 1 ORDER BY NULL")
                .arg(grid_.rangeOf(), digest_, QuoteIdentifier(table), WhereClause(condition)),
            ResultMode::Streamed);
        RangeDigests digests;
        for (; !rows.eof(); rows.moveNext()) {
            digests[rows.field(0).text().toLongLong()] = {rows.field(1).text().toLongLong(),
                                                          rows.field(2).text().toULongLong()};
        }
        return digests;
    }

    // Both servers digest their ranges at once.
    // `sourceBelow`: where set, the source digests only the ranges before it (those after are
    // known to differ: the target has none of them).
    std::vector<Difference> differences(std::optional<qint64> sourceBelow = std::nullopt) {
        const QString ourCondition =
            sourceBelow ? BothConditions(where(), grid_.rows(-1, *sourceBelow - 1)) : where();
        RangeDigests theirs;
        RangeDigests ours;
        BothAtOnce([&] { theirs = readDigests(r_.destination, r_.target, QString()); },
                   [&] { ours = readDigests(r_.source, r_.table, ourCondition); });
        std::vector<Difference> differing;
        auto a = ours.begin();
        auto b = theirs.begin();
        while (a != ours.end() || b != theirs.end()) {
            if (b == theirs.end() || (a != ours.end() && a->first < b->first)) {
                differing.push_back({a->first, a->second.rows, 0});
                ++a;
            } else if (a == ours.end() || b->first < a->first) {
                differing.push_back({b->first, 0, b->second.rows});
                ++b;
            } else {
                if (a->second.rows == b->second.rows && a->second.digest == b->second.digest)
                    result_.counts.unchanged += a->second.rows;
                else
                    differing.push_back({a->first, a->second.rows, b->second.rows});
                ++a;
                ++b;
            }
        }
        return differing;
    }

    // Runs taken together into one transaction: up to kRowsPerRun rows, kRunsPerRead runs.
    struct Batch {
        size_t first = 0;
        size_t end = 0;
        qint64 sourceRows = 0;
        qint64 targetRows = 0;
    };
    static std::vector<Batch> batches(const std::vector<Run>& runs) {
        std::vector<Batch> all;
        for (size_t i = 0; i < runs.size(); ++i) {
            const qint64 rows = runs[i].sourceRows + runs[i].targetRows;
            if (all.empty() || all.back().end - all.back().first >= kRunsPerRead ||
                all.back().sourceRows + all.back().targetRows + rows > kRowsPerRun)
                all.push_back({i, i, 0, 0});
            all.back().end = i + 1;
            all.back().sourceRows += runs[i].sourceRows;
            all.back().targetRows += runs[i].targetRows;
        }
        return all;
    }

    static std::vector<Run> runs(const std::vector<Difference>& differing, qint64 most) {
        std::vector<Run> runs;
        for (const Difference& d : differing) {
            if (!runs.empty() && runs.back().last + 1 == d.range &&
                runs.back().sourceRows + runs.back().targetRows + d.sourceRows + d.targetRows <=
                    most) {
                runs.back().last = d.range;
            } else {
                runs.push_back({d.range, d.range, 0, 0});
            }
            runs.back().sourceRows += d.sourceRows;
            runs.back().targetRows += d.targetRows;
        }
        return runs;
    }

    // Each row of the run by its key: its identity (the key's bytes, each with its length),
    // its literal for a statement, and its digest.
    struct KeyedRow {
        quint64 digest = 0;
        QByteArray literal;
    };

    QString keyedSelect(const QString& table, const QString& condition) const {
        QStringList columns;
        for (const QString& column : keyColumns_)
            columns.append(QStringLiteral("CAST(%1 AS BINARY)").arg(column));
        return QStringLiteral("SELECT %1, %2 FROM %3%4")
            .arg(columns.join(QLatin1Char(',')), digest_, QuoteIdentifier(table),
                 WhereClause(condition));
    }

    ColumnForm keyForm(int k) const {
        const qsizetype column = r_.description.names.indexOf(r_.key.columns[k]);
        const QString collation = r_.description.collations.value(column);
        if (!collation.isEmpty())
            return ColumnForm::Encoded(CharsetOfCollation(collation).toLatin1());
        const QString type = r_.description.types.value(column).toLower();
        if (type.contains(QLatin1String("binary")) || type.contains(QLatin1String("blob")))
            return LiteralForm::Bytes;
        return LiteralForm::Text;
    }

    void readKeyed(RowSet& rows, QByteArray& identity, KeyedRow& row) const {
        identity.clear();
        row.literal.clear();
        const int keys = static_cast<int>(keyColumns_.size());
        if (keys > 1) row.literal.append('(');
        for (int k = 0; k < keys; ++k) {
            const FieldValue value = rows.field(k);
            identity.append(QByteArray::number(value.bytes().size()))
                .append(':')
                .append(value.bytes().data(), value.bytes().size());
            if (k > 0) row.literal.append(',');
            AppendLiteral(row.literal, value.bytes().data(), value.bytes().size(), false,
                          forms_[static_cast<size_t>(k)], backslashEscapes_);
        }
        if (keys > 1) row.literal.append(')');
        row.digest = rows.field(keys).text().toULongLong();
    }

    QString keyIn(const QList<QByteArray>& literals) const {
        const QString columns =
            keyColumns_.size() > 1
                ? QLatin1Char('(') + keyColumns_.join(QLatin1Char(',')) + QLatin1Char(')')
                : keyColumns_.first();
        return QStringLiteral("%1 IN (%2)").arg(columns, QString::fromUtf8(literals.join(',')));
    }

    bool compareRows(const std::vector<Run>& spans, const Batch& run) {
        if (forms_.empty()) {
            for (int k = 0; k < keyColumns_.size(); ++k) forms_.push_back(keyForm(k));
        }
        QHash<QByteArray, KeyedRow> theirs;
        std::vector<std::pair<QByteArray, KeyedRow>> ours;
        readKeyedRows(batchCondition(spans, run), run, theirs, ours);
        QList<QByteArray> toDelete;
        QList<QByteArray> toWrite;
        for (const auto& [identity, row] : ours) {
            const auto their = theirs.constFind(identity);
            if (their == theirs.constEnd()) {
                ++result_.counts.inserted;
                toWrite.append(row.literal);
                continue;
            }
            if (their->digest == row.digest) {
                ++result_.counts.unchanged;
            } else {
                ++result_.counts.updated;
                toDelete.append(their->literal);
                toWrite.append(row.literal);
            }
            theirs.erase(their);
        }
        for (const KeyedRow& gone : std::as_const(theirs)) {
            ++result_.counts.deleted;
            toDelete.append(gone.literal);
        }
        compared_ += run.sourceRows;
        log_.rowsRead(r_.table, compared_);
        return r_.dryRun || write(toDelete, toWrite);
    }

    // Each side's rows of the batch by their key, read at once.
    void readKeyedRows(const QString& condition, const Batch& run,
                       QHash<QByteArray, KeyedRow>& theirs,
                       std::vector<std::pair<QByteArray, KeyedRow>>& ours) const {
        BothAtOnce(
            [&] {
                if (run.targetRows == 0) return;
                RowSet rows =
                    r_.destination.query(keyedSelect(r_.target, condition), ResultMode::Buffered);
                QByteArray identity;
                KeyedRow row;
                for (; !rows.eof(); rows.moveNext()) {
                    readKeyed(rows, identity, row);
                    theirs.insert(identity, row);
                }
            },
            [&] {
                if (run.sourceRows == 0) return;
                RowSet rows =
                    r_.source.query(keyedSelect(r_.table, BothConditions(where(), condition)),
                                    ResultMode::Buffered);
                for (; !rows.eof(); rows.moveNext()) {
                    ours.emplace_back();
                    readKeyed(rows, ours.back().first, ours.back().second);
                }
            });
    }

    // The rows that differ go and the source's take their place, in one transaction.
    bool write(const QList<QByteArray>& toDelete, const QList<QByteArray>& toWrite) {
        if (toWrite.isEmpty() && toDelete.isEmpty()) return true;
        const QByteArray remove = toDelete.isEmpty()
                                      ? QByteArray()
                                      : (QStringLiteral("DELETE FROM ") +
                                         QuoteIdentifier(r_.target) + WhereClause(keyIn(toDelete)))
                                            .toUtf8();
        if (toWrite.isEmpty()) {
            r_.destination.execute(QString::fromUtf8(remove));
            return true;
        }
        RowSet rows =
            r_.source.query(BuildSelectStatement(r_.table, r_.description, r_.rows.castAsDouble,
                                                 true, BothConditions(where(), keyIn(toWrite))),
                            ResultMode::Buffered);
        BatchWriter writer(r_.destination, r_.target, ColumnForms(rows, r_.description, true),
                           r_.rows.transactional, r_.rows.limits,
                           QStringLiteral(" (%1)").arg(StoredColumns(r_.description)));
        writer.allOrNothing();
        std::vector<FieldValue> values(static_cast<size_t>(rows.fieldCount()));
        bool written = remove.isEmpty() || writer.runFirst(remove);
        for (; written && !rows.eof(); rows.moveNext()) {
            for (int c = 0; c < rows.fieldCount(); ++c)
                values[static_cast<size_t>(c)] = rows.field(c);
            written = writer.addRow(values.data());
        }
        written = written && writer.finish();
        written_ += writer.rowsWritten();
        result_.bytesWritten += writer.bytesWritten();
        log_.rowsWritten(r_.table, written_, result_.bytesWritten);
        if (written) return true;
        result_.end = SyncResult::End::Refused;
        result_.failure = writer.failure();
        return false;
    }

    // The range after the target's last row: the target holds nothing from there on.
    qint64 targetEnd() const {
        RowSet top = r_.destination.query(
            QStringLiteral("SELECT MAX(%1) FROM %2").arg(grid_.column, QuoteIdentifier(r_.target)),
            ResultMode::Buffered);
        if (top.field(0).isNull()) return -1;
        const QString range = grid_.rangeOf().replace(grid_.column, top.field(0).text());
        RowSet of = r_.destination.query(QStringLiteral("SELECT ") + range, ResultMode::Buffered);
        return of.field(0).text().toLongLong() + 1;
    }

    // A copy a broken send left, which has no keys to find rows by: the ranges that differ are
    // emptied and written again whole, and everything after the copy's last range is written.
    void refill() {
        const qint64 end = targetEnd();
        const std::vector<Difference> differing =
            end < 0 ? std::vector<Difference>() : differences(end);
        std::vector<Difference> emptied;
        std::vector<Difference> filled;
        for (const Difference& d : differing) {
            if (d.targetRows > 0) emptied.push_back(d);
            if (d.sourceRows > 0) filled.push_back(d);
            result_.counts.deleted += d.targetRows;
        }
        compared_ = result_.counts.unchanged;
        log_.rowsRead(r_.table, compared_);
        if (r_.dryRun) return;
        const std::vector<Run> gone = runs(emptied, std::numeric_limits<qint64>::max());
        for (size_t i = 0; i < gone.size(); i += kRunsPerRead) {
            r_.destination.execute(
                QStringLiteral("DELETE FROM %1 WHERE %2")
                    .arg(QuoteIdentifier(r_.target), runConditions(gone, i, i + kRunsPerRead)));
        }
        const std::vector<Run> all = runs(filled, std::numeric_limits<qint64>::max());
        for (size_t i = 0; i < all.size(); i += kRunsPerRead) {
            if (!copy(runConditions(all, i, i + kRunsPerRead))) return;
        }
        copy(end < 0 ? QStringLiteral("TRUE") : grid_.rows(end, kBeyond));
    }

    // The rows of a batch's runs: one stretch of keys the server reads by the key, filtered by
    // range number (a list the server searches by halves; a condition of one bound pair per
    // run would be tried run by run for every row).
    QString batchCondition(const std::vector<Run>& spans, const Batch& batch) const {
        const QString stretch = grid_.rows(spans[batch.first].first, spans[batch.end - 1].last);
        if (batch.end - batch.first == 1) return stretch;
        QStringList ranges;
        for (size_t k = batch.first; k < batch.end; ++k) {
            for (qint64 range = spans[k].first; range <= spans[k].last; ++range)
                ranges.append(QString::number(range));
        }
        return QStringLiteral("%1 AND %2 IN (%3)")
            .arg(stretch, grid_.rangeOf(), ranges.join(QLatin1Char(',')));
    }

    // The runs from `first` to before `end`, as one condition.
    QString runConditions(const std::vector<Run>& runs, size_t first, size_t end) const {
        QStringList conditions;
        for (size_t k = first; k < std::min(runs.size(), end); ++k)
            conditions.append(QLatin1Char('(') + grid_.rows(runs[k].first, runs[k].last) +
                              QLatin1Char(')'));
        return conditions.join(QStringLiteral(" OR "));
    }

    bool copy(const QString& condition) {
        RowCopySettings settings = r_.rows;
        settings.where = BothConditions(where(), condition);
        settings.sourceRead = nullptr;
        const RowCopyResult copied = CopyRows(
            log_, {r_.source, r_.destination, r_.table, r_.target, r_.description, settings});
        result_.counts.inserted += copied.rowsWritten;
        result_.bytesWritten += copied.bytesWritten;
        switch (copied.end) {
            case RowCopyResult::End::Complete:
                return true;
            case RowCopyResult::End::Stopped:
                result_.end = SyncResult::End::Stopped;
                return false;
            case RowCopyResult::End::ReadFailed:
                result_.end = SyncResult::End::ReadFailed;
                return false;
            case RowCopyResult::End::Refused:
            case RowCopyResult::End::RefusedInParallel:
                result_.end = SyncResult::End::Refused;
                result_.failure = copied.failure;
                return false;
        }
        return false;
    }

    SendLog& log_;
    const SyncRequest& r_;
    Grid grid_;
    QString digest_;
    QStringList keyColumns_;
    std::vector<ColumnForm> forms_;
    bool backslashEscapes_ = true;  // the target's, read before any thread runs
    SyncResult result_;
    qint64 compared_ = 0;
    qint64 written_ = 0;
};

}  // namespace

SyncResult SyncRows(SendLog& log, const SyncRequest& request) {
    return Sync(log, request).run();
}

}  // namespace tablemill
