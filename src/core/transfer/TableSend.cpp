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

StatementFailure ReadFailure() {
    return {0, QStringLiteral("The source table could not be read to its end.")};
}

StatementFailure DefinitionFailure() {
    return {0, QStringLiteral("The source table's definition could not be read.")};
}

}  // namespace

bool SendRun::fail(TableOutcome& outcome, TableBuilder& builder, const StatementFailure& failure,
                   bool show) {
    if (show) ShowRuntimeError(ui_, failure);
    if (builder.replacing()) builder.discard();
    outcome.result = TableResult::Failed;
    outcome.failure = failure;
    return false;
}

bool SendRun::refuse(TableOutcome& outcome, TableBuilder& builder,
                     const StatementFailure& failure) {
    if (builder.replacing()) return fail(outcome, builder, failure, true);
    // The rows before a refused one stay, as one statement per row would leave them.
    ShowRuntimeError(ui_, failure);
    trap_.step(late(260), [&] { onLists([&] { to_.append(outcome.table); }); });
    outcome.result = TableResult::Failed;
    outcome.failure = failure;
    return false;
}

bool SendRun::stopped(TableOutcome& outcome, TableBuilder& builder) {
    builder.discard();
    report_.interrupted = true;
    outcome.result = TableResult::NotSent;
    outcome.rows = 0;
    outcome.bytes = 0;
    return false;
}

SendRun::Settled SendRun::settle(TableOutcome& outcome, const QString& target,
                                 const TableDefinition& definition,
                                 const ColumnDescription& description, RowDigests* sent,
                                 StatementFailure& failure) {
    // Keys built once over all the rows cost less than keys kept up to date row by row.
    const QString keys = full() ? definition.addSecondaryKeys(target) : QString();
    if (!keys.isEmpty() && !TryExecute(destinationSession_, QByteArrayView(keys.toUtf8()), failure))
        return Settled::Refused;
    if (!sent) return Settled::Done;
    if (options_.observer) options_.observer->verifying(outcome.table);
    const QString select =
        BuildSelectStatement(target, description, setup_.destinationCastAsDouble, full());
    const CopyCheck check = CompareCopy(ui_, destinationSession_, select, *sent, options_.stop);
    if (check.stopped) return Settled::Stopped;
    if (check.differing == 0) return Settled::Done;
    failure = check.failure;
    if (check.differing > 0) {
        outcome.differingRows = check.differing;
        failure = DifferenceFailure(outcome.table, check.differing);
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

bool SendRun::copy(TableOutcome& outcome, int index, int count) {
    const QString& table = outcome.table;
    if (setup_.sameDatabase) {
        ui_.messageBox(SameDatabaseText(table), kAppTitle, Buttons::Ok, Icon::Information);
        outcome.result = TableResult::Failed;
        outcome.failure = {0, SameDatabaseText(table)};
        return true;
    }
    TableBuilder builder(destinationSession_, table, setup_.backslashEscapes);
    const bool listed = destinationLists(table);
    if (listed) {
        const Answer answer = ui_.messageBox(
            QStringLiteral("Would you like to overwrite ") + table + QStringLiteral("?"),
            QStringLiteral("Overwrite?"), Buttons::YesNo, Icon::None);
        if (answer != Answer::Yes) {
            outcome.result = TableResult::Skipped;
            return true;
        }
        // A table other tables point at stays where it is; its CREATE is then refused in
        // turn. A table that went meanwhile loses its entry, and the copy is a new table.
        if (!trap_.step(158, [&] { builder.prepareReplace(); }) && builder.gone())
            trap_.step(160, [&] { onLists([&] { ListRemove(to_, table); }); });
    }
    QElapsedTimer clock;
    clock.start();
    if (options_.observer) options_.observer->tableStarted(table, index, count, -1);
    outcome.snapshot = snapshot_ && !catalog_.withoutSnapshot.contains(table);

    std::optional<TableWork> work = planTable(table, listed);
    if (!work) {
        outcome.result = TableResult::Failed;
        outcome.failure = DefinitionFailure();
        return true;
    }
    report_.plan.push_back(work->plan);
    StatementFailure failure;
    const QString create = createStatement(*work, builder.workingName());
    if (!CreateInContext(destinationSession_, work->definition.context(), create.toUtf8(),
                         failure)) {
        // The table does not exist, so its name is not listed.
        ShowRuntimeError(ui_, failure);
        outcome.result = TableResult::Failed;
        outcome.failure = failure;
        return false;
    }
    if (!work->plan.view) {
        if (const std::optional<bool> ended = fill(outcome, builder, *work, create)) return *ended;
    }
    const CopyRecipe recipe{[&](const QString& name) { return createStatement(*work, name); },
                            full() ? StoredColumns(work->description) : QString(), work->plan.view};
    if (!PlaceWithTriggers(destinationSession_, builder, recipe, work->triggers, definers_,
                           failure)) {
        return builder.replacing() || listed ? fail(outcome, builder, failure, true)
                                             : refuse(outcome, builder, failure);
    }
    outcome.triggers = static_cast<int>(work->triggers.size());
    if (listed) trap_.step(160, [&] { onLists([&] { ListRemove(to_, table); }); });
    trap_.step(late(260), [&] { onLists([&] { to_.append(table); }); });
    outcome.result = TableResult::Copied;
    outcome.replaced = listed;
    outcome.milliseconds = clock.elapsed();
    if (full()) foreignKeys_.copied(table, work->definition, outcome.snapshot);
    return true;
}

RowCopySettings SendRun::rowSettings(const TableBuilder& builder, RowDigests* digests) {
    RowCopySettings rows;
    rows.backslashEscapes = setup_.backslashEscapes;
    rows.transactional = setup_.newTablesTransactional;
    rows.castAsDouble = setup_.castAsDouble;
    rows.limits = setup_.limits;
    rows.observer = options_.observer;
    rows.stop = options_.stop;
    rows.fullStructure = full();
    rows.digests = digests;
    rows.writers = writerCount();
    rows.writerSessions = [this] { return writerSessions(); };
    // A full definition names its own engine; a plain CREATE gets the destination's.
    if (full()) {
        trap_.step(200, [&] {
            rows.transactional =
                IsTransactional(destinationSession_, builder.workingName(), rows.backslashEscapes);
        });
    }
    return rows;
}

std::optional<bool> SendRun::fill(TableOutcome& outcome, TableBuilder& builder,
                                  const TableWork& work, const QString& create) {
    const QString& table = outcome.table;
    RowDigests sent;
    RowCopySettings rows = rowSettings(builder, options_.verify ? &sent : nullptr);
    RowCopyResult copied = CopyRows(trap_, ui_, sourceSession_, destinationSession_, table,
                                    builder.workingName(), work.description, rows);
    StatementFailure failure;
    if (copied.end == RowCopyResult::End::RefusedInParallel) {
        // Write the table again through one session, so that exactly the rows before the
        // refused one stay, as one statement per row would leave them.
        sent = RowDigests();
        if (!TryRun(failure, [&] { builder.rebuild(create); }))
            return fail(outcome, builder, failure, true);
        rows.writers = 1;
        copied = CopyRows(trap_, ui_, sourceSession_, destinationSession_, table,
                          builder.workingName(), work.description, rows);
    }
    outcome.rows = copied.rowsWritten;
    outcome.bytes = copied.bytesWritten;
    switch (copied.end) {
        case RowCopyResult::End::Stopped:
            return stopped(outcome, builder);
        case RowCopyResult::End::Refused:
            return refuse(outcome, builder, copied.failure);
        case RowCopyResult::End::ReadFailed:
            return readFailed(outcome, builder);
        case RowCopyResult::End::RefusedInParallel:  // written again above
        case RowCopyResult::End::Complete:
            break;
    }
    if (copied.rowsRead != copied.rowsWritten) {
        return fail(outcome, builder,
                    {0, QStringLiteral("%1 rows were read but %2 written.")
                            .arg(copied.rowsRead)
                            .arg(copied.rowsWritten)},
                    true);
    }
    // What the writers' sessions saw is not yet what arrived: a session that wrote no row
    // counts them.
    if (!arrival_.confirm(table, builder.workingName(), copied.rowsRead, failure))
        return refuse(outcome, builder, failure);
    switch (settle(outcome, builder.workingName(), work.definition, work.description,
                   options_.verify ? &sent : nullptr, failure)) {
        case Settled::Stopped:
            return stopped(outcome, builder);
        case Settled::Refused:
            return refuse(outcome, builder, failure);
        case Settled::Done:
            break;
    }
    return std::nullopt;
}

bool SendRun::readFailed(TableOutcome& outcome, TableBuilder& builder) {
    // Shown by the trap, which goes on as after any failed step.
    if (builder.replacing()) {
        fail(outcome, builder, ReadFailure(), false);
        return true;
    }
    trap_.step(late(260), [&] { onLists([&] { to_.append(outcome.table); }); });
    outcome.result = TableResult::Failed;
    outcome.failure = ReadFailure();
    return true;
}

}  // namespace tablemill
