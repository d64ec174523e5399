#include <QElapsedTimer>

#include "RowDigests.h"
#include "SendRun.h"
#include "SqlText.h"
#include "StoredObject.h"
#include "TableBuilder.h"
#include "VerifyCopy.h"

namespace tablemill {

namespace {

QString SameDatabaseText(const QString& table) {
    return table + QStringLiteral(
                       " was not sent: MySQL #1 and MySQL #2 are the same database, so the "
                       "table would replace itself. Nothing was changed.");
}

StatementFailure ReadFailure(Side source) {
    return {0, QStringLiteral("The source table could not be read to its end."), source};
}

StatementFailure DefinitionFailure(Side source) {
    return {0, QStringLiteral("The source table's definition could not be read."), source};
}

}  // namespace

bool SendRun::fail(TableOutcome& outcome, TableBuilder& builder, const StatementFailure& failure,
                   std::optional<SendOperation> operation) {
    if (operation) log_.fail(*operation, outcome.table, failure);
    if (builder.replacing()) builder.discard();
    outcome.result = TableResult::Failed;
    outcome.failure = failure;
    return false;
}

bool SendRun::refuse(TableOutcome& outcome, TableBuilder& builder, const StatementFailure& failure,
                     SendOperation operation) {
    if (builder.replacing()) return fail(outcome, builder, failure, operation);
    // The rows before a refused one stay, as one statement per row would leave them.
    log_.fail(operation, outcome.table, failure);
    outcome.madeNew = true;
    outcome.result = TableResult::Failed;
    outcome.failure = failure;
    return false;
}

bool SendRun::stopped(TableOutcome& outcome, TableBuilder& builder) {
    builder.discard();
    {
        std::lock_guard lock(shared_);
        report_.interrupted = true;
    }
    outcome.result = TableResult::NotSent;
    outcome.rows = 0;
    outcome.bytes = 0;
    return false;
}

SendRun::Settled SendRun::settle(DestinationLane& lane, TableOutcome& outcome,
                                 const QString& target, const TableWork& work, RowDigests* sent,
                                 StatementFailure& failure) {
    // Keys built once over all the rows cost less than keys kept up to date row by row.
    const QString keys = full() ? work.definition.addSecondaryKeys(target) : QString();
    if (!keys.isEmpty() && !TryExecute(lane.session, QByteArrayView(keys.toUtf8()), failure))
        return Settled::Refused;
    if (!sent) return Settled::Done;
    log_.verifying(outcome.table);
    const QString select =
        BuildSelectStatement(target, work.description, setup_.destinationCastAsDouble, full());
    const CopyCheck check = CompareCopy(lane.session, select, *sent, stop_);
    if (check.stopped) return Settled::Stopped;
    if (check.differing == 0) return Settled::Done;
    failure = check.failure;
    if (check.differing > 0) {
        outcome.differingRows = check.differing;
        failure = DifferenceFailure(outcome.table, check.differing);
        failure.side = OtherSide(source_);
    }
    return Settled::Refused;
}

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
                                     QStringLiteral(" WHERE (") + request_.where +
                                     QStringLiteral(") LIMIT 0"),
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
    phases.push_back(Phase::Create);
    if (!work.plan.view) {
        phases.push_back(Phase::Rows);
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

bool SendRun::copy(TableOutcome& outcome, int index, int count) {
    if (setup_.sameDatabase) {
        outcome.result = TableResult::Failed;
        outcome.failure = {0, SameDatabaseText(outcome.table)};
        log_.fail(SendOperation::SameDatabase, outcome.table, outcome.failure);
        return true;
    }
    if (!ask(outcome)) return true;
    return copyTable(lane_, outcome, index, count, nullptr);
}

bool SendRun::copyTable(DestinationLane& lane, TableOutcome& outcome, int index, int count,
                        const std::optional<TableWork>* planned) {
    TableBuilder builder(lane.session, outcome.target);
    // A table other tables point at stays where it is; its CREATE is then refused in turn. A
    // table that went meanwhile is no longer known, and the copy is a new table.
    if (outcome.destinationHad &&
        !log_.attempt(SendOperation::ReplaceOld, outcome.table, [&] { builder.prepareReplace(); }))
        outcome.oldGone = builder.gone();
    QElapsedTimer clock;
    clock.start();
    outcome.started = true;
    log_.tableStarted({outcome.table, outcome.target, index, count});
    outcome.snapshot = snapshot_ && !catalog_.withoutSnapshot.contains(outcome.table);
    StatementFailure failure;
    const std::optional<TableWork> own =
        planned ? std::nullopt
                : planTable(
                      {outcome.table, outcome.target == outcome.table ? QString() : outcome.target},
                      outcome.destinationHad, failure);
    const std::optional<TableWork>& work = planned ? *planned : own;
    if (!work) {
        outcome.result = TableResult::Failed;
        if (!planned) outcome.failure = failure;
        return true;
    }
    if (!planned) report_.plan.push_back(work->plan);
    if (const std::optional<bool> ended = build(lane, outcome, builder, *work)) return *ended;
    if (!place(lane, outcome, builder, *work)) return false;
    outcome.result = TableResult::Copied;
    outcome.replaced = outcome.destinationHad;
    outcome.madeNew = !outcome.destinationHad;
    outcome.milliseconds = clock.elapsed();
    if (full() && !planned) foreignKeys_.copied(outcome.target, work->definition, outcome.snapshot);
    return true;
}

std::optional<bool> SendRun::build(DestinationLane& lane, TableOutcome& outcome,
                                   TableBuilder& builder, const TableWork& work) {
    StatementFailure failure;
    const QString create = createStatement(work, builder.workingName());
    if (!CreateInContext(lane.session, work.definition.context(), create.toUtf8(), failure)) {
        // The table does not exist, so nothing of it is known in the destination.
        log_.fail(SendOperation::Create, outcome.table, failure);
        outcome.result = TableResult::Failed;
        outcome.failure = failure;
        return false;
    }
    if (work.plan.view) return std::nullopt;
    return fill(lane, outcome, builder, work, create);
}

bool SendRun::place(DestinationLane& lane, TableOutcome& outcome, TableBuilder& builder,
                    const TableWork& work) {
    const CopyRecipe recipe{[&](const QString& name) { return createStatement(work, name); },
                            full() ? StoredColumns(work.description) : QString(), work.plan.view,
                            outcome.target != outcome.table ? outcome.target : QString()};
    StatementFailure failure;
    if (PlaceWithTriggers(lane.session, builder, recipe, work.triggers, definers_, failure)) {
        outcome.triggers = static_cast<int>(work.triggers.size());
        return true;
    }
    if (builder.replacing() || outcome.destinationHad)
        return fail(outcome, builder, failure, SendOperation::Finish);
    return refuse(outcome, builder, failure, SendOperation::Finish);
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

std::optional<bool> SendRun::fill(DestinationLane& lane, TableOutcome& outcome,
                                  TableBuilder& builder, const TableWork& work,
                                  const QString& create) {
    const QString& table = outcome.table;
    RowDigests sent;
    RowCopySettings rows = rowSettings(lane, table, builder, settings_.verify ? &sent : nullptr);
    const auto copyRows = [&] {
        lane.beginRead();
        return CopyRows(log_, {sourceSession_, lane.session, table, builder.workingName(),
                               work.description, rows});
    };
    RowCopyResult copied = copyRows();
    StatementFailure failure;
    if (copied.end == RowCopyResult::End::RefusedInParallel) {
        // Write the table again through one session, so that exactly the rows before the
        // refused one stay, as one statement per row would leave them.
        sent = RowDigests();
        if (!TryRun(failure, [&] { builder.rebuild(create); }))
            return fail(outcome, builder, failure, SendOperation::WriteRows);
        rows.writers = WriterPolicy::Single();
        copied = copyRows();
    }
    outcome.rows = copied.rowsWritten;
    outcome.bytes = copied.bytesWritten;
    outcome.expectedRows = copied.expectedRows;
    switch (copied.end) {
        case RowCopyResult::End::Stopped:
            return stopped(outcome, builder);
        case RowCopyResult::End::Refused:
            return refuse(outcome, builder, copied.failure, SendOperation::WriteRows);
        case RowCopyResult::End::ReadFailed:
            return readFailed(outcome, builder);
        case RowCopyResult::End::RefusedInParallel:  // written again above
        case RowCopyResult::End::Complete:
            break;
    }
    if (copied.rowsRead != copied.rowsWritten) {
        return fail(outcome, builder,
                    {0,
                     QStringLiteral("%1 rows were read but %2 written.")
                         .arg(copied.rowsRead)
                         .arg(copied.rowsWritten),
                     OtherSide(source_)},
                    SendOperation::Finish);
    }
    // What the writers' sessions saw is not yet what arrived: a session that wrote no row
    // counts them.
    if (!lane.arrival.confirm(table, builder.workingName(), copied.rowsRead, failure))
        return refuse(outcome, builder, failure, SendOperation::Finish);
    switch (settle(lane, outcome, builder.workingName(), work, settings_.verify ? &sent : nullptr,
                   failure)) {
        case Settled::Stopped:
            return stopped(outcome, builder);
        case Settled::Refused:
            return refuse(outcome, builder, failure, SendOperation::Finish);
        case Settled::Done:
            break;
    }
    return std::nullopt;
}

bool SendRun::readFailed(TableOutcome& outcome, TableBuilder& builder) {
    // Told to the log where it failed; the send goes on with the next table.
    if (builder.replacing()) {
        fail(outcome, builder, ReadFailure(source_), std::nullopt);
        return true;
    }
    outcome.madeNew = true;
    outcome.result = TableResult::Failed;
    outcome.failure = ReadFailure(source_);
    return true;
}

}  // namespace tablemill
