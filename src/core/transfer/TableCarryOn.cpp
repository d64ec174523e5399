#include <QThread>

#include "SendRun.h"
#include "SourceSnapshot.h"
#include "TableRun.h"

namespace tablemill {

namespace {

constexpr int kReconnectTries = 4;
constexpr qint64 kFirstWaitMs = 1000;  // doubled at each try

// Whether `session` still answers.
bool Answers(DatabaseSession& session) {
    StatementFailure failure;
    return session.isOpen() && TryExecute(session, "DO 1", failure);
}

}  // namespace

SendRun::PhaseResult SendRun::carryOn(Phase phase, TableRun& run, PhaseResult result) {
    if (phase != Phase::Rows && phase != Phase::Resume && phase != Phase::Compare) return result;
    const QString& table = run.outcome.table;
    size_t told = 0;
    for (int attempt = 1; attempt <= kReconnectTries; ++attempt) {
        // What ended the last try: a failure held back as it happened, or the one it returned.
        const std::vector<SendFailure> held = log_.heldFailures(table);
        const StatementFailure cause = held.size() > told ? held.back().failure : result.failure;
        told = held.size();
        if (result.end == PhaseEnd::Done || result.end == PhaseEnd::Stopped ||
            !IsLostConnection(cause.number))
            return result;
        // A server that cannot be reached yet may be at the next try.
        if (!reconnect(run, attempt, cause)) {
            if (stopRequested()) return result;
            continue;
        }
        result = carryOnOnce(phase, run);
    }
    return result;
}

SendRun::PhaseResult SendRun::carryOnOnce(Phase phase, TableRun& run) {
    TableOutcome& outcome = run.outcome;
    RowCopySettings rows = rowSettings(run.lane, outcome.table, run.builder, nullptr);
    rows.writers = WriterPolicy::Single();
    rows.readers.clear();
    if (phase == Phase::Compare) {
        log_.attempt(SendOperation::ReadEngine, outcome.table, [&] {
            rows.transactional = IsTransactional(run.lane.session, outcome.target);
        });
        return syncInto(run, outcome.target, *run.work.syncKey, true, rows);
    }
    if (!run.work.carryKey) {
        // Nothing tells which rows arrived: the copy is written again from its first row.
        StatementFailure failure;
        if (!TryRun(failure, [&] { run.builder.rebuild(run.create); }))
            return PhaseResult::Refused(failure, SendOperation::WriteRows);
        return fill(run);
    }
    // What is committed stays; the rest is read from the last range it holds.
    const qint64 rowsBefore = outcome.rows;
    const qint64 bytesBefore = outcome.bytes;
    const PhaseResult result =
        syncInto(run, run.builder.workingName(), *run.work.carryKey, false, rows);
    outcome.rows += rowsBefore;
    outcome.bytes += bytesBefore;
    return result;
}

bool SendRun::reconnect(TableRun& run, int attempt, const StatementFailure& cause) {
    const qint64 wait = kFirstWaitMs << (attempt - 1);
    log_.reconnecting({run.outcome.table, cause.side.value_or(OtherSide(source_)), attempt,
                       kReconnectTries, wait, cause});
    for (qint64 waited = 0; waited < wait; waited += 100) {
        if (stopRequested()) return false;
        QThread::msleep(100);
    }
    StatementFailure failure;
    run.lane.beginRead();
    bool open = true;
    if (!Answers(sourceSession_)) {
        // A new session reads from a new moment: said in the table's outcome.
        open = TryRun(failure, [&] {
            if (sourceSession_.isOpen()) sourceSession_.close();
            openSource(sourceSession_);
            StartSnapshot(sourceSession_);
        });
        // The readers that shared the old moment are gone with it; other tables' may still be
        // in use, so they stay, and the carry-on reads through this session alone.
        run.outcome.readTwice = true;
    }
    run.lane.endRead();
    if (open && !Answers(run.lane.session)) {
        open = TryRun(failure, [&] {
            if (run.lane.session.isOpen()) run.lane.session.close();
            openDestination(run.lane.session);
        });
        run.lane.extraWriters.clear();
        run.lane.writersOpened = false;
        run.lane.arrival.forget();
    }
    if (!open) return false;
    ++run.outcome.reconnections;
    return true;
}

}  // namespace tablemill
