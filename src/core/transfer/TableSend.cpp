#include <QElapsedTimer>

#include "ExecuteSQL.h"
#include "RowDigests.h"
#include "SendRun.h"
#include "SqlText.h"
#include "StoredObject.h"
#include "TableBuilder.h"
#include "TransferLists.h"
#include "VerifyCopy.h"
#include "app/UserInterface.h"
#include "tables/TableList.h"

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

bool SendRun::fail(DestinationLane& lane, TableOutcome& outcome, TableBuilder& builder,
                   const StatementFailure& failure, bool show) {
    if (show) ShowRuntimeError(lane.ui, failure);
    if (builder.replacing()) builder.discard();
    outcome.result = TableResult::Failed;
    outcome.failure = failure;
    return false;
}

bool SendRun::refuse(DestinationLane& lane, TableOutcome& outcome, TableBuilder& builder,
                     const StatementFailure& failure) {
    if (builder.replacing()) return fail(lane, outcome, builder, failure, true);
    // The rows before a refused one stay, as one statement per row would leave them.
    ShowRuntimeError(lane.ui, failure);
    lane.trap.step(late(260), [&] { onLists([&] { to_.append(outcome.table); }); });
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
    if (lane.observer) lane.observer->verifying(outcome.table);
    const QString select =
        BuildSelectStatement(target, work.description, setup_.destinationCastAsDouble, full());
    const CopyCheck check = CompareCopy(lane.ui, lane.session, select, *sent, options_.stop);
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

std::optional<TableWork> SendRun::planTable(const QString& table, bool listed) {
    TableWork work;
    work.plan.table = table;
    work.plan.listed = listed;
    // With the full structure a view is made again as a view: it has no rows of its own.
    const bool view = full() && catalog_.views.contains(table);
    if (!view) ReadColumnDescription(trap_, ui_, sourceSession_, table, work.description);
    if (full() && !trap_.step(184, [&] {
            work.definition = TableDefinition::Read(sourceSession_, table);
            work.definition.resolveDefiner(definers_, QStringLiteral("view ") + table);
            if (!work.definition.isView()) work.triggers = ReadTriggers(sourceSession_, table);
        }))
        return std::nullopt;  // shown by the trap
    work.plan.view = work.definition.isView();
    work.plan.create = createStatement(work, table);
    std::vector<Phase>& phases = work.plan.phases;
    phases.push_back(Phase::Create);
    if (!work.plan.view) {
        phases.push_back(Phase::Rows);
        if (full() && !work.definition.addSecondaryKeys(table).isEmpty())
            phases.push_back(Phase::Keys);
        phases.push_back(Phase::Check);
        if (options_.verify) phases.push_back(Phase::Verify);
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

bool SendRun::ask(TableOutcome& outcome, bool& listed) {
    listed = destinationLists(outcome.table);
    if (!listed) return true;
    const Answer answer = ui_.askOverwrite(outcome.table);
    if (answer == Answer::Yes) return true;
    outcome.result = TableResult::Skipped;
    return false;
}

bool SendRun::copy(TableOutcome& outcome, int index, int count) {
    if (setup_.sameDatabase) {
        const QString text = SameDatabaseText(outcome.table);
        ui_.messageBox(text, kAppTitle, Buttons::Ok, Icon::Information);
        outcome.result = TableResult::Failed;
        outcome.failure = {0, text};
        return true;
    }
    bool listed = false;
    if (!ask(outcome, listed)) return true;
    return copyTable(lane_, outcome, listed, index, count, nullptr);
}

bool SendRun::copyTable(DestinationLane& lane, TableOutcome& outcome, bool listed, int index,
                        int count, const std::optional<TableWork>* planned) {
    const QString& table = outcome.table;
    TableBuilder builder(lane.session, table);
    // A table other tables point at stays where it is; its CREATE is then refused in turn. A
    // table that went meanwhile loses its entry, and the copy is a new table.
    if (listed && !lane.trap.step(158, [&] { builder.prepareReplace(); }) && builder.gone())
        lane.trap.step(160, [&] { onLists([&] { ListRemove(to_, table); }); });
    QElapsedTimer clock;
    clock.start();
    if (lane.observer) lane.observer->tableStarted(table, index, count, -1);
    outcome.snapshot = snapshot_ && !catalog_.withoutSnapshot.contains(table);
    const std::optional<TableWork> own = planned ? std::nullopt : planTable(table, listed);
    const std::optional<TableWork>& work = planned ? *planned : own;
    if (!work) {
        outcome.result = TableResult::Failed;
        outcome.failure = DefinitionFailure(source_);
        return true;
    }
    if (!planned) report_.plan.push_back(work->plan);
    StatementFailure failure;
    const QString create = createStatement(*work, builder.workingName());
    if (!CreateInContext(lane.session, work->definition.context(), create.toUtf8(), failure)) {
        // The table does not exist, so its name is not listed.
        ShowRuntimeError(lane.ui, failure);
        outcome.result = TableResult::Failed;
        outcome.failure = failure;
        return false;
    }
    if (!work->plan.view) {
        if (const std::optional<bool> ended = fill(lane, outcome, builder, *work, create))
            return *ended;
    }
    const CopyRecipe recipe{[&](const QString& name) { return createStatement(*work, name); },
                            full() ? StoredColumns(work->description) : QString(), work->plan.view};
    if (!PlaceWithTriggers(lane.session, builder, recipe, work->triggers, definers_, failure)) {
        return builder.replacing() || listed ? fail(lane, outcome, builder, failure, true)
                                             : refuse(lane, outcome, builder, failure);
    }
    outcome.triggers = static_cast<int>(work->triggers.size());
    if (listed) lane.trap.step(160, [&] { onLists([&] { ListRemove(to_, table); }); });
    lane.trap.step(late(260), [&] { onLists([&] { to_.append(table); }); });
    outcome.result = TableResult::Copied;
    outcome.replaced = listed;
    outcome.milliseconds = clock.elapsed();
    if (full() && !planned) foreignKeys_.copied(table, work->definition, outcome.snapshot);
    return true;
}

RowCopySettings SendRun::rowSettings(DestinationLane& lane, const TableBuilder& builder,
                                     RowDigests* digests) {
    RowCopySettings rows;
    rows.transactional = setup_.newTablesTransactional;
    rows.castAsDouble = setup_.castAsDouble;
    rows.limits = setup_.limits;
    rows.observer = lane.observer;
    rows.stop = options_.stop;
    rows.fullStructure = full();
    rows.digests = digests;
    rows.writers = writerPolicy();
    rows.writerSessions = [this, &lane] { return writerSessions(lane); };
    rows.sourceRead = [&lane] { lane.endRead(); };
    // A full definition names its own engine; a plain CREATE gets the destination's.
    if (full()) {
        lane.trap.step(200, [&] {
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
    RowCopySettings rows = rowSettings(lane, builder, options_.verify ? &sent : nullptr);
    const auto copyRows = [&] {
        lane.beginRead();
        return CopyRows(lane.trap, lane.ui, sourceSession_, lane.session, table,
                        builder.workingName(), work.description, rows);
    };
    RowCopyResult copied = copyRows();
    StatementFailure failure;
    if (copied.end == RowCopyResult::End::RefusedInParallel) {
        // Write the table again through one session, so that exactly the rows before the
        // refused one stay, as one statement per row would leave them.
        sent = RowDigests();
        if (!TryRun(failure, [&] { builder.rebuild(create); }))
            return fail(lane, outcome, builder, failure, true);
        rows.writers = WriterPolicy::Single();
        copied = copyRows();
    }
    outcome.rows = copied.rowsWritten;
    outcome.bytes = copied.bytesWritten;
    switch (copied.end) {
        case RowCopyResult::End::Stopped:
            return stopped(outcome, builder);
        case RowCopyResult::End::Refused:
            return refuse(lane, outcome, builder, copied.failure);
        case RowCopyResult::End::ReadFailed:
            return readFailed(lane, outcome, builder);
        case RowCopyResult::End::RefusedInParallel:  // written again above
        case RowCopyResult::End::Complete:
            break;
    }
    if (copied.rowsRead != copied.rowsWritten) {
        return fail(lane, outcome, builder,
                    {0,
                     QStringLiteral("%1 rows were read but %2 written.")
                         .arg(copied.rowsRead)
                         .arg(copied.rowsWritten),
                     OtherSide(source_)},
                    true);
    }
    // What the writers' sessions saw is not yet what arrived: a session that wrote no row
    // counts them.
    if (!lane.arrival.confirm(table, builder.workingName(), copied.rowsRead, failure))
        return refuse(lane, outcome, builder, failure);
    switch (settle(lane, outcome, builder.workingName(), work, options_.verify ? &sent : nullptr,
                   failure)) {
        case Settled::Stopped:
            return stopped(outcome, builder);
        case Settled::Refused:
            return refuse(lane, outcome, builder, failure);
        case Settled::Done:
            break;
    }
    return std::nullopt;
}

bool SendRun::readFailed(DestinationLane& lane, TableOutcome& outcome, TableBuilder& builder) {
    // Shown by the trap, which goes on as after any failed step.
    if (builder.replacing()) {
        fail(lane, outcome, builder, ReadFailure(source_), false);
        return true;
    }
    lane.trap.step(late(260), [&] { onLists([&] { to_.append(outcome.table); }); });
    outcome.result = TableResult::Failed;
    outcome.failure = ReadFailure(source_);
    return true;
}

}  // namespace tablemill
