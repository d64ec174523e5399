#include <QElapsedTimer>

#include "RowDigests.h"
#include "SendRun.h"
#include "SqlText.h"
#include "StoredObject.h"
#include "TableBuilder.h"
#include "TableRun.h"
#include "VerifyCopy.h"

namespace tablemill {

namespace {

StatementFailure ReadFailure(Side source) {
    return {0, QStringLiteral("The source table could not be read to its end."), source};
}

StatementFailure DefinitionFailure(Side source) {
    return {0, QStringLiteral("The source table's definition could not be read."), source};
}

}  // namespace

std::optional<TableWork> SendRun::planTable(const TableChoice& choice, bool listed,
                                            StatementFailure& failure) {
    const QString& table = choice.table;
    TableWork work;
    work.plan.table = table;
    work.plan.target = choice.target();
    work.plan.listed = listed;
    // With the full structure a view is made again as a view: it has no rows of its own.
    const bool view = full() && catalog_.views.contains(table);
    if (!view) ReadColumnDescription(log_, sourceSession_, table, work.description);
    failure = DefinitionFailure(source_);
    if (full() && !log_.attempt(SendOperation::ReadDefinition, table, [&] {
            work.definition = TableDefinition::Read(sourceSession_, table);
            work.definition.resolveDefiner(definers_, QStringLiteral("view ") + table);
            if (!work.definition.isView()) work.triggers = ReadTriggers(sourceSession_, table);
        }))
        return std::nullopt;
    // A condition the source refuses creates nothing: it is tried before the copy exists.
    if (!request_.where.isEmpty() && !view && !TryRun(failure, [&] {
            sourceSession_.query(QStringLiteral("SELECT 1 FROM ") + QuoteIdentifier(table) +
                                     WhereClause(request_.where) + QStringLiteral(" LIMIT 0"),
                                 ResultMode::Buffered);
        })) {
        log_.fail(SendOperation::ReadRows, table, failure);
        return std::nullopt;
    }
    work.plan.view = work.definition.isView();
    work.plan.create = createStatement(work, work.plan.target);
    work.plan.where = view ? QString() : request_.where;
    work.plan.writers = writerPolicy();
    std::vector<Phase>& phases = work.plan.phases;
    if (settings_.sync && listed && !work.plan.view) {
        work.plan.wholeBecause = planSync(work);
        if (work.syncKey) {
            phases = {Phase::Compare, Phase::Check};
            return work;
        }
    }
    if (listed) planCarryOn(work);
    if (work.resume) {
        phases.push_back(Phase::Resume);
    } else {
        phases.push_back(Phase::Create);
        if (!work.plan.view) phases.push_back(Phase::Rows);
    }
    if (!work.plan.view) {
        if (full() && !work.definition.addSecondaryKeys(table).isEmpty())
            phases.push_back(Phase::Keys);
        phases.push_back(Phase::Check);
        if (settings_.verify) phases.push_back(Phase::Verify);
    }
    if (listed) phases.push_back(Phase::PutInPlace);
    if (!work.triggers.empty()) phases.push_back(Phase::Triggers);
    if (full() && !work.definition.addForeignKeys(table).isEmpty())
        phases.push_back(Phase::ForeignKeys);
    return work;
}

QString SendRun::createStatement(const TableWork& work, const QString& name) const {
    return full() ? work.definition.create(name, false)
                  : BuildCreateStatement(name, work.description, &setup_.defaults);
}

bool SendRun::ask(TableOutcome& outcome) {
    outcome.destinationHad = waitFor([&] { return decider_.destinationHas(outcome.target); });
    if (!outcome.destinationHad) return true;
    const OverwriteAnswer answer = waitFor([&] { return decider_.overwrite(outcome.target); });
    outcome.answeredBy = answer.by;
    if (answer.replace) return true;
    outcome.result = TableResult::Skipped;
    return false;
}

bool SendRun::copyTable(DestinationLane& lane, Prepared& prepared, int index, int count) {
    TableOutcome& outcome = prepared.outcome;
    TableBuilder builder(lane.session, outcome.target);
    QElapsedTimer clock;
    clock.start();
    outcome.started = true;
    log_.tableStarted({outcome.table, outcome.target, index, count});
    outcome.snapshot = snapshot_ && !catalog_.withoutSnapshot.contains(outcome.table);
    if (!prepared.planned) {
        prepared.planned = true;
        prepared.work = planTable(prepared.choice, outcome.destinationHad, prepared.planFailure);
    }
    // A sync changes the table where it stands. Otherwise a table other tables point at stays
    // where it is; its CREATE is then refused in turn. A table that went meanwhile is no
    // longer known, and the copy is a new table.
    const bool syncing = prepared.work && prepared.work->syncKey;
    if (prepared.work) outcome.wholeBecause = prepared.work->plan.wholeBecause;
    const bool keepCopy = prepared.work && prepared.work->resume;
    if (outcome.destinationHad && !syncing &&
        !log_.attempt(SendOperation::ReplaceOld, outcome.table,
                      [&] { builder.prepareReplace(keepCopy); }))
        outcome.oldGone = builder.gone();
    bool carryOn = true;
    if (!prepared.work) {
        outcome.result = TableResult::Failed;
        outcome.failure = prepared.planFailure;
    } else {
        TableRun run{lane, outcome, builder, *prepared.work, {}, {}, false};
        carryOn = runPlan(run);
    }
    outcome.milliseconds = clock.elapsed();
    return carryOn;
}

bool SendRun::runPlan(TableRun& run) {
    // A lost session is told only once the table cannot carry on after it.
    const QString& table = run.outcome.table;
    log_.holdLostConnections(table);
    PhaseResult result;
    for (Phase phase : run.work.plan.phases) {
        result = carryOn(phase, run, runPhase(phase, run));
        if (result.end != PhaseEnd::Done) break;
    }
    log_.releaseHeld(table, result.end == PhaseEnd::Refused || result.end == PhaseEnd::Failed);
    return finish(run, result);
}

SendRun::PhaseResult SendRun::runPhase(Phase phase, TableRun& run) {
    switch (phase) {
        case Phase::Compare:
            return compare(run);
        case Phase::Resume:
            return resume(run);
        case Phase::Create:
            return createCopy(run);
        case Phase::Rows:
            return fill(run);
        case Phase::Keys:
            return addKeys(run);
        case Phase::Check:
            return checkArrival(run);
        case Phase::Verify:
            return verify(run);
        case Phase::PutInPlace:
            return place(run);
        case Phase::Triggers:
            // Put in place with the copy, where the copy replaces a table.
            return run.work.plan.has(Phase::PutInPlace) ? PhaseResult{} : place(run);
        case Phase::ForeignKeys:
            return {};  // added once every table of the send exists
    }
    return {};
}

bool SendRun::finish(TableRun& run, const PhaseResult& result) {
    TableOutcome& outcome = run.outcome;
    TableBuilder& builder = run.builder;
    if (result.end == PhaseEnd::Stopped) {
        // A sync keeps the ranges it completed: the table stands where it stood.
        if (!run.work.syncKey) builder.discard();
        {
            std::lock_guard lock(shared_);
            report_.interrupted = true;
        }
        outcome.result = TableResult::NotSent;
        outcome.rows = 0;
        outcome.bytes = 0;
        return false;
    }
    if (result.end == PhaseEnd::Done) {
        outcome.result = TableResult::Copied;
        outcome.replaced = outcome.destinationHad && !outcome.synced;
        outcome.madeNew = !outcome.destinationHad;
        outcome.triggers = static_cast<int>(run.work.triggers.size());
        return true;
    }
    if (!result.told) log_.fail(result.operation, outcome.table, result.failure);
    // A copy beside a table it was to replace goes; a new table keeps the rows before a
    // refused one, as one statement per row would leave them.
    const bool replacing = builder.replacing();
    // A copy with a key to carry on by is kept for the next send of the table.
    outcome.keptCopy = replacing && run.made && run.work.carryKey.has_value();
    if (replacing && !outcome.keptCopy) builder.discard();
    outcome.madeNew = run.made && !replacing;
    outcome.result = TableResult::Failed;
    outcome.failure = result.failure;
    // An unreadable source fails its table only; a refusal ends what the send writes.
    return result.end == PhaseEnd::Failed;
}

SendRun::PhaseResult SendRun::createCopy(TableRun& run) {
    run.create = createStatement(run.work, run.builder.workingName());
    PhaseResult result;
    if (run.builder.make(run.create, run.work.definition.context(), result.failure)) {
        run.made = true;
        return {};
    }
    return PhaseResult::Refused(result.failure, SendOperation::Create);
}

SendRun::PhaseResult SendRun::fill(TableRun& run) {
    const QString& table = run.outcome.table;
    RowCopySettings rows =
        rowSettings(run.lane, table, run.builder, settings_.verify ? &run.sent : nullptr);
    const auto copyRows = [&] {
        run.lane.beginRead();
        return CopyRows(log_, {sourceSession_, run.lane.session, table, run.builder.workingName(),
                               run.work.description, rows});
    };
    RowCopyResult copied = copyRows();
    StatementFailure failure;
    if (copied.end == RowCopyResult::End::RefusedInParallel) {
        // Write the table again through one session, so that exactly the rows before the
        // refused one stay, as one statement per row would leave them.
        run.sent = RowDigests();
        if (!TryRun(failure, [&] { run.builder.rebuild(run.create); }))
            return PhaseResult::Refused(failure, SendOperation::WriteRows);
        rows.writers = WriterPolicy::Single();
        copied = copyRows();
    }
    run.outcome.rows = copied.rowsWritten;
    run.outcome.bytes = copied.bytesWritten;
    run.outcome.expectedRows = copied.expectedRows;
    switch (copied.end) {
        case RowCopyResult::End::Stopped:
            return {PhaseEnd::Stopped};
        case RowCopyResult::End::Refused:
            return PhaseResult::Refused(copied.failure, SendOperation::WriteRows);
        case RowCopyResult::End::ReadFailed:
            // Told where reading failed.
            return {PhaseEnd::Failed, ReadFailure(source_), SendOperation::ReadRows, true};
        case RowCopyResult::End::RefusedInParallel:  // written again above
        case RowCopyResult::End::Complete:
            break;
    }
    if (copied.rowsRead == copied.rowsWritten) return {};
    return PhaseResult::Refused({0,
                                 QStringLiteral("%1 rows were read but %2 written.")
                                     .arg(copied.rowsRead)
                                     .arg(copied.rowsWritten),
                                 OtherSide(source_)},
                                SendOperation::Finish);
}

SendRun::PhaseResult SendRun::addKeys(TableRun& run) {
    // Keys built once over all the rows cost less than keys kept up to date row by row.
    const QString keys = run.work.definition.addSecondaryKeys(run.builder.workingName());
    StatementFailure failure;
    if (run.builder.addKeys(keys, failure)) return {};
    return PhaseResult::Refused(failure, SendOperation::Finish);
}

SendRun::PhaseResult SendRun::checkArrival(TableRun& run) {
    // What the writers' sessions saw is not yet what arrived: a session that wrote no row
    // counts them.
    StatementFailure failure;
    if (run.lane.arrival.confirm(run.outcome.table, run.builder.workingName(),
                                 run.holds >= 0 ? run.holds : run.outcome.rows, failure))
        return {};
    return PhaseResult::Refused(failure, SendOperation::Finish);
}

SendRun::PhaseResult SendRun::verify(TableRun& run) {
    log_.verifying(run.outcome.table);
    const QString select = BuildSelectStatement(run.builder.workingName(), run.work.description,
                                                setup_.destinationCastAsDouble, full());
    const CopyCheck check = CompareCopy(run.lane.session, select, run.sent, stop_);
    if (check.stopped) return {PhaseEnd::Stopped};
    if (check.differing == 0) return {};
    StatementFailure failure = check.failure;
    if (check.differing > 0) {
        run.outcome.differingRows = check.differing;
        failure = DifferenceFailure(run.outcome.table, check.differing);
        failure.side = OtherSide(source_);
    }
    return PhaseResult::Refused(failure, SendOperation::Finish);
}

SendRun::PhaseResult SendRun::place(TableRun& run) {
    const TableWork& work = run.work;
    const TableOutcome& outcome = run.outcome;
    const CopyRecipe recipe{[&](const QString& name) { return createStatement(work, name); },
                            full() ? StoredColumns(work.description) : QString(), work.plan.view,
                            outcome.target != outcome.table ? outcome.target : QString()};
    StatementFailure failure;
    if (run.builder.putInPlace(recipe, work.triggers, definers_, failure)) return {};
    return PhaseResult::Refused(failure, SendOperation::Finish);
}

RowCopySettings SendRun::rowSettings(DestinationLane& lane, const QString& table,
                                     const TableBuilder& builder, RowDigests* digests) {
    RowCopySettings rows;
    rows.transactional = setup_.newTablesTransactional;
    rows.castAsDouble = setup_.castAsDouble;
    rows.limits = setup_.limits;
    rows.stop = stop_;
    rows.where = request_.where;
    rows.fullStructure = full();
    rows.digests = digests;
    rows.writers = writerPolicy();
    rows.writerSessions = [this, &lane] { return writerSessions(lane); };
    rows.readers = readers_.readersOf(table);
    rows.sourceRead = [&lane] { lane.endRead(); };
    // A full definition names its own engine; a plain CREATE gets the destination's.
    if (full()) {
        log_.attempt(SendOperation::ReadEngine, table, [&] {
            rows.transactional = IsTransactional(lane.session, builder.workingName());
        });
    }
    return rows;
}

}  // namespace tablemill
