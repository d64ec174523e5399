/*
 * Decides whether a table can be synced where it stands, and carries the sync out. planSync
 * compares both sides' column shapes and keys. When they fit, it stores a whole-number key as
 * work.syncKey and returns an empty reason; otherwise it returns the text saying why the table is
 * copied whole. countChanges runs SyncRows over the plan sessions to count what a sync would
 * change. compare and syncInto run the sync through the table's lane and turn its end into a
 * PhaseResult. Both dereference digest_, so planSync or planCarryOn must have set it first.
 */
#include "SendRun.h"
#include "SqlText.h"
#include "TableBuilder.h"
#include "TableRun.h"
#include "TableSync.h"

namespace tablemill {

namespace {

// A table's columns as a sync compares them: name, type, collation, and whether computed.
QStringList ColumnShapes(DatabaseSession& session, const QString& table) {
    QStringList shapes;
    RowSet rows = session.query(QStringLiteral("SHOW FULL COLUMNS FROM ") + QuoteIdentifier(table),
                                ResultMode::Buffered);
    for (; !rows.eof(); rows.moveNext()) {
        // Field 6 is Extra, which marks computed columns. The type is lowered so a difference in
        // case alone does not count.
        const QString extra = rows.field(6).text();
        const bool generated = extra.contains(QLatin1String("VIRTUAL"), Qt::CaseInsensitive) ||
                               extra.contains(QLatin1String("GENERATED"), Qt::CaseInsensitive) ||
                               extra.contains(QLatin1String("PERSISTENT"), Qt::CaseInsensitive);
        shapes.append(QStringList{rows.field(0).text(), rows.field(1).text().toLower(),
                                  rows.field(2).text(), generated ? "g" : ""}
                          .join(QLatin1Char('\n')));
    }
    return shapes;
}

// Compares position by position, so the same columns in another order, or one more on either side,
// count as different.
bool SameColumns(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0) return false;
    }
    return true;
}

bool SameKey(const RowKey& a, const RowKey& b) {
    return a.columns.join(QLatin1Char('\n'))
               .compare(b.columns.join(QLatin1Char('\n')), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString SendRun::planSync(TableWork& work) {
    const QString& table = work.plan.table;
    const QString& target = work.plan.target;
    std::vector<RowKey> ours;
    std::vector<RowKey> theirs;
    bool same = false;
    StatementFailure failure;
    // The first read that fails ends the lambda, and its reason goes into the returned text. The
    // digest function is looked up once per send and kept for every later table.
    if (!TryRun(failure, [&] {
            ours = FindRowKeys(sourceSession_, table);
            theirs = FindRowKeys(destinationSession_, target);
            same = SameColumns(ColumnShapes(sourceSession_, table),
                               ColumnShapes(destinationSession_, target));
            if (!digest_) digest_ = CommonDigestFunction(sourceSession_, destinationSession_);
        }))
        return QStringLiteral("its columns and keys could not be compared: ") + failure.description;
    if (!same) return QStringLiteral("its columns differ from the destination's table");
    // The key is taken from the source's keys. The destination only needs one of its keys on the
    // same columns in the same order.
    const std::optional<RowKey> key = WholeNumberKey(ours);
    if (!key)
        return QStringLiteral(
            "it has no primary key or unique key of NOT NULL columns that "
            "starts with a whole-number column");
    if (std::none_of(theirs.begin(), theirs.end(),
                     [&](const RowKey& k) { return SameKey(k, *key); }))
        return QStringLiteral("the destination's table has no unique key on (%1)")
            .arg(key->columns.join(QStringLiteral(", ")));
    work.syncKey = *key;
    return {};
}

void SendRun::countChanges(TableWork& work) {
    RowCopySettings rows;
    rows.castAsDouble = setup_.castAsDouble;
    rows.stop = stop_;
    rows.where = request_.where;
    const SyncRequest request{sourceSession_,
                              destinationSession_,
                              work.plan.table,
                              work.plan.target,
                              work.description,
                              *work.syncKey,
                              true,
                              true,
                              *digest_,
                              rows};
    const SyncResult counted = SyncRows(log_, request);
    // Only a complete pass stores its counts; a stopped or failed count leaves plan.changes as it
    // was.
    if (counted.end == SyncResult::End::Complete) work.plan.changes = counted.counts;
}

SendRun::PhaseResult SendRun::compare(TableRun& run) {
    TableOutcome& outcome = run.outcome;
    RowCopySettings rows = rowSettings(run.lane, outcome.table, run.builder, nullptr);
    // If reading the engine fails, the transactional setting rowSettings chose stays.
    log_.attempt(SendOperation::ReadEngine, outcome.table,
                 [&] { rows.transactional = IsTransactional(run.lane.session, outcome.target); });
    outcome.synced = true;
    return syncInto(run, outcome.target, *run.work.syncKey, true, rows);
}

SendRun::PhaseResult SendRun::syncInto(TableRun& run, const QString& target, const RowKey& key,
                                       bool rowByRow, const RowCopySettings& rows) {
    TableOutcome& outcome = run.outcome;
    const SyncRequest request{sourceSession_,
                              run.lane.session,
                              outcome.table,
                              target,
                              run.work.description,
                              key,
                              rowByRow,
                              false,
                              *digest_,
                              rows};
    run.lane.beginRead();
    const SyncResult synced = SyncRows(log_, request);
    run.lane.endRead();
    // These overwrite the outcome, so a carry-on adds back what earlier tries counted. holds takes
    // every source row, because unchanged rows stay in the table too, and checkArrival confirms
    // holds rather than rows.
    outcome.changes = synced.counts;
    outcome.rows = synced.counts.inserted + synced.counts.updated;
    outcome.bytes = synced.bytesWritten;
    outcome.expectedRows = synced.sourceRows;
    run.holds = synced.sourceRows;
    switch (synced.end) {
        case SyncResult::End::Complete:
            return {};
        case SyncResult::End::Stopped:
            return {PhaseEnd::Stopped};
        case SyncResult::End::ReadFailed:
            // A read failure fails only this table and is not yet told. A refusal, which finish
            // treats as ending the send's writing, is handled after the switch.
            return {PhaseEnd::Failed, synced.failure, SendOperation::ReadRows, false};
        case SyncResult::End::Refused:
            break;
    }
    return PhaseResult::Refused(synced.failure, SendOperation::WriteRows);
}

}  // namespace tablemill
