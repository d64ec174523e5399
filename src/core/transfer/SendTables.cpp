#include "SendTables.h"

#include <QElapsedTimer>

#include "Definers.h"
#include "ExecuteSQL.h"
#include "ForeignKeys.h"
#include "RoutineCopy.h"
#include "RowCopy.h"
#include "RowDigests.h"
#include "SchemaCopy.h"
#include "SendOrder.h"
#include "SourceSnapshot.h"
#include "SqlText.h"
#include "TableBuilder.h"
#include "TableDefinition.h"
#include "TransferLists.h"
#include "TransferSetup.h"
#include "TriggerCopy.h"
#include "VerifyCopy.h"
#include "app/ErrorTrap.h"
#include "app/LocationTexts.h"
#include "app/UserInterface.h"
#include "connection/DatabaseError.h"
#include "connection/DatabaseSession.h"
#include "tables/MySQLTables.h"
#include "tables/TableList.h"

namespace tablemill {

namespace {

constexpr int kTimeout = 5000;  // seconds, for the connect and for every statement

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

StatementFailure ForeignKeysNotAdded() {
    return {0, QStringLiteral("Its foreign keys were not added: the send ended before them.")};
}

bool StopRequested(const SendOptions& options) {
    return options.stop && options.stop->load(std::memory_order_relaxed);
}

// The selected entries' names, in the order a send copies them: from the last entry to the
// first.
QStringList SelectedTables(ErrorTrap& trap, const TableList& from) {
    QStringList tables;
    for (int i = from.count() - 1; i >= 0; --i) {
        bool selected = false;
        trap.step(146, [&] { selected = from.isSelected(i); });
        if (!selected) continue;
        QString table;
        trap.step(148, [&] { table = from.text(i); });
        tables.append(table);
    }
    return tables;
}

// One send: both sessions, their setup and what the tables screen shows of it.
class Send {
  public:
    Send(UserInterface& ui, const ProfileSource& profiles, TableList& list1, TableList& list2,
         Side source, const SendOptions& options)
        : ui_(ui),
          profiles_(profiles),
          toTwo_(source == Side::One),
          from_(toTwo_ ? list1 : list2),
          to_(toTwo_ ? list2 : list1),
          source_(source),
          options_(options),
          trap_(ui, toTwo_ ? location::kForm2SendTo2 : location::kForm2SendTo1),
          definers_(destinationSession_, options.definer) {}

    SendReport run();

  private:
    // "Send Table(s) to MySQL #2" numbers its steps two higher from 250 on.
    int late(int step) const { return toTwo_ ? step + 2 : step; }
    bool full() const { return options_.structure == SendStructure::Full; }
    void open();
    // Copies one table; false once nothing more may be written in this send.
    bool copy(TableOutcome& outcome, int index, int count);
    // What a table needs once its rows are in: its secondary keys, then the verify.
    enum class Settled { Done, Refused, Stopped };
    Settled settle(TableOutcome& outcome, const QString& target, const TableDefinition& definition,
                   const ColumnDescription& description, RowDigests* sent,
                   StatementFailure& failure);
    void addForeignKeys();
    // The routines or events asked for; `write`: no refusal has ended the send.
    void sendObjects(bool events, bool write);
    bool fail(TableOutcome& outcome, TableBuilder& builder, const StatementFailure& failure,
              bool show);
    // The destination sessions that write a large table at once, the send's own among them;
    // opened on first use and kept for the rest of the send. Empty when they cannot be opened.
    std::vector<DatabaseSession*> writerSessions();
    // As asked, else one per two destination processors (at most 4).
    int writerCount() const {
        return options_.writers > 0 ? options_.writers : qBound(1, setup_.destinationCores / 2, 4);
    }
    // A refusal once the copy exists: a replaced table keeps its old contents, a new one what
    // was written, and is listed.
    bool refuse(TableOutcome& outcome, TableBuilder& builder, const StatementFailure& failure);
    // Interrupted: what this send began of the table goes, the old table stays.
    bool stopped(TableOutcome& outcome, TableBuilder& builder);

    UserInterface& ui_;
    const ProfileSource& profiles_;
    bool toTwo_;
    TableList& from_;
    TableList& to_;
    Side source_;
    const SendOptions& options_;
    ErrorTrap trap_;
    DatabaseSession sourceSession_;
    DatabaseSession destinationSession_;
    TransferSetup setup_;
    SourceCatalog catalog_;
    bool snapshot_ = false;  // the source reads inside one consistent snapshot
    References references_;
    ForeignKeys foreignKeys_;
    Definers definers_;
    SendReport report_;
    std::vector<std::unique_ptr<DatabaseSession>> extraWriters_;
    bool writersOpened_ = false;
};

std::vector<DatabaseSession*> Send::writerSessions() {
    const int wanted = writerCount();
    if (!writersOpened_) {
        writersOpened_ = true;
        try {
            for (int i = 1; i < wanted; ++i) {
                auto session = std::make_unique<DatabaseSession>();
                session->setCommandTimeout(kTimeout);
                session->setConnectionTimeout(kTimeout);
                session->open(profiles_.connectionString(OtherSide(source_),
                                                         ConnectionStringStyle::Standard));
                PinDestinationSession(*session, kTimeout);
                extraWriters_.push_back(std::move(session));
            }
        } catch (const DatabaseError&) {
            extraWriters_.clear();  // one session writes, as it always can
        }
    }
    std::vector<DatabaseSession*> sessions{&destinationSession_};
    for (const auto& session : extraWriters_) sessions.push_back(session.get());
    return sessions;
}

void Send::open() {
    trap_.step(116, [&] { ui_.setPointer(Pointer::Busy); });
    trap_.step(120, [&] { sourceSession_.setCommandTimeout(kTimeout); });
    trap_.step(122, [&] { sourceSession_.setConnectionTimeout(kTimeout); });
    trap_.step(124, [&] { destinationSession_.setCommandTimeout(kTimeout); });
    trap_.step(126, [&] { destinationSession_.setConnectionTimeout(kTimeout); });
    trap_.step(128, [&] {
        sourceSession_.open(profiles_.connectionString(source_, ConnectionStringStyle::Standard));
    });
    trap_.step(130, [&] {
        destinationSession_.open(
            profiles_.connectionString(OtherSide(source_), ConnectionStringStyle::Standard));
    });
    if (sourceSession_.isOpen() && destinationSession_.isOpen()) {
        trap_.step(130, [&] {
            setup_ = PrepareTransfer(sourceSession_, destinationSession_, kTimeout);
            // Every table is read as of this moment, until the session closes.
            StartSnapshot(sourceSession_);
            snapshot_ = true;
            catalog_ = ReadSourceCatalog(sourceSession_);
            if (full()) references_ = ReadReferences(destinationSession_);
        });
    }
}

SendReport Send::run() {
    if (from_.currentIndex() == -1) {
        ui_.messageBox(QStringLiteral("Please select a table."), kAppTitle, Buttons::Ok,
                       Icon::None);
        return report_;
    }
    open();
    QStringList tables = SelectedTables(trap_, from_);
    if (full()) tables = FullStructureOrder(tables, catalog_, references_);
    const int count = static_cast<int>(tables.size());
    // Once a statement has been refused nothing more is written, so later tables are neither
    // asked about nor replaced: a confirmed overwrite never loses a table without its copy.
    bool carryOn = true;
    // Routines once the tables exist and before the views, which may call them.
    qsizetype firstView = 0;
    while (firstView < count && !(full() && catalog_.views.contains(tables[firstView])))
        ++firstView;
    for (int k = 0; k <= count; ++k) {
        if (k == firstView) sendObjects(false, carryOn);
        if (k == count) break;
        TableOutcome outcome;
        outcome.table = tables[k];
        if (carryOn && StopRequested(options_)) report_.interrupted = true;
        if (carryOn && !report_.interrupted) carryOn = copy(outcome, k + 1, count);
        report_.tables.push_back(outcome);
        if (options_.observer) options_.observer->tableFinished(outcome);
    }
    addForeignKeys();
    sendObjects(true, carryOn && !report_.interrupted);
    report_.definers = definers_.changes();

    const QString sourceString =
        profiles_.connectionString(source_, ConnectionStringStyle::Standard);
    trap_.step(late(268), [&] { AddTablesToMySQLList(ui_, from_, sourceString); });
    // A session that never opened has nothing to close.
    if (sourceSession_.isOpen()) trap_.step(late(270), [&] { sourceSession_.close(); });
    if (destinationSession_.isOpen()) trap_.step(late(272), [&] { destinationSession_.close(); });
    trap_.step(late(274), [&] { ui_.setPointer(Pointer::Default); });
    trap_.step(late(276), [&] { ui_.setProgress(0); });
    return report_;
}

bool Send::fail(TableOutcome& outcome, TableBuilder& builder, const StatementFailure& failure,
                bool show) {
    if (show) ShowRuntimeError(ui_, failure);
    if (builder.replacing()) builder.discard();
    outcome.result = TableResult::Failed;
    outcome.failure = failure;
    return false;
}

bool Send::refuse(TableOutcome& outcome, TableBuilder& builder, const StatementFailure& failure) {
    if (builder.replacing()) return fail(outcome, builder, failure, true);
    // The rows before a refused one stay, as one statement per row would leave them.
    ShowRuntimeError(ui_, failure);
    trap_.step(late(260), [&] { to_.append(outcome.table); });
    outcome.result = TableResult::Failed;
    outcome.failure = failure;
    return false;
}

bool Send::stopped(TableOutcome& outcome, TableBuilder& builder) {
    builder.discard();
    report_.interrupted = true;
    outcome.result = TableResult::NotSent;
    outcome.rows = 0;
    outcome.bytes = 0;
    return false;
}

Send::Settled Send::settle(TableOutcome& outcome, const QString& target,
                           const TableDefinition& definition, const ColumnDescription& description,
                           RowDigests* sent, StatementFailure& failure) {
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

bool Send::copy(TableOutcome& outcome, int index, int count) {
    const QString& table = outcome.table;
    if (setup_.sameDatabase) {
        ui_.messageBox(SameDatabaseText(table), kAppTitle, Buttons::Ok, Icon::Information);
        outcome.result = TableResult::Failed;
        outcome.failure = {0, SameDatabaseText(table)};
        return true;
    }
    TableBuilder builder(destinationSession_, table, setup_.backslashEscapes);
    bool overwrite = false;
    if (trap_.test(152, [&] { return ListContains(to_, table); })) {
        const Answer answer = ui_.messageBox(
            QStringLiteral("Would you like to overwrite ") + table + QStringLiteral("?"),
            QStringLiteral("Overwrite?"), Buttons::YesNo, Icon::None);
        if (answer != Answer::Yes) {
            outcome.result = TableResult::Skipped;
            return true;
        }
        overwrite = true;
        // A table other tables point at stays where it is; its CREATE is then refused in
        // turn. A table that went meanwhile loses its entry, and the copy is a new table.
        if (!trap_.step(158, [&] { builder.prepareReplace(); }) && builder.gone())
            trap_.step(160, [&] { ListRemove(to_, table); });
    }
    QElapsedTimer clock;
    clock.start();
    if (options_.observer) options_.observer->tableStarted(table, index, count, -1);
    outcome.snapshot = snapshot_ && !catalog_.withoutSnapshot.contains(table);

    // With the full structure a view is made again as a view: it has no rows of its own.
    const bool view = full() && catalog_.views.contains(table);
    ColumnDescription description;
    if (!view) ReadColumnDescription(trap_, ui_, sourceSession_, table, description);
    TableDefinition definition;
    Triggers triggers;
    if (full() && !trap_.step(184, [&] {
            definition = TableDefinition::Read(sourceSession_, table);
            definition.resolveDefiner(definers_, QStringLiteral("view ") + table);
            if (!definition.isView()) triggers = ReadTriggers(sourceSession_, table);
        })) {
        outcome.result = TableResult::Failed;  // shown by the trap
        outcome.failure = DefinitionFailure();
        return true;
    }
    const CopyRecipe recipe{[&](const QString& name) {
                                return full() ? definition.create(name, true)
                                              : BuildCreateStatement(name, description,
                                                                     &setup_.defaults);
                            },
                            full() ? StoredColumns(description) : QString(), definition.isView()};
    const QString create = full() ? definition.create(builder.workingName(), false)
                                  : recipe.create(builder.workingName());
    StatementFailure failure;
    if (!CreateInContext(destinationSession_, definition.context(), create.toUtf8(), failure)) {
        // The table does not exist, so its name is not listed.
        ShowRuntimeError(ui_, failure);
        outcome.result = TableResult::Failed;
        outcome.failure = failure;
        return false;
    }

    if (!definition.isView()) {
        RowDigests sent;
        RowCopySettings rows;
        rows.backslashEscapes = setup_.backslashEscapes;
        rows.transactional = setup_.newTablesTransactional;
        rows.castAsDouble = setup_.castAsDouble;
        rows.limits = setup_.limits;
        rows.observer = options_.observer;
        rows.stop = options_.stop;
        rows.fullStructure = full();
        rows.digests = options_.verify ? &sent : nullptr;
        rows.writers = writerCount();
        rows.writerSessions = [this] { return writerSessions(); };
        // A full definition names its own engine; a plain CREATE gets the destination's.
        if (full()) {
            trap_.step(200, [&] {
                rows.transactional = IsTransactional(destinationSession_, builder.workingName(),
                                                     rows.backslashEscapes);
            });
        }
        RowCopyResult copied = CopyRows(trap_, ui_, sourceSession_, destinationSession_, table,
                                        builder.workingName(), description, rows);
        if (copied.end == RowCopyResult::End::RefusedInParallel) {
            // Write the table again through one session, so that exactly the rows before the
            // refused one stay, as one statement per row would leave them.
            const QString drop =
                QStringLiteral("DROP TABLE ") + QuoteIdentifier(builder.workingName());
            sent = RowDigests();
            if (!TryExecute(destinationSession_, QByteArrayView(drop.toUtf8()), failure) ||
                !TryExecute(destinationSession_, QByteArrayView(create.toUtf8()), failure)) {
                return fail(outcome, builder, failure, true);
            }
            rows.writers = 1;
            copied = CopyRows(trap_, ui_, sourceSession_, destinationSession_, table,
                              builder.workingName(), description, rows);
        }
        outcome.rows = copied.rowsWritten;
        outcome.bytes = copied.bytesWritten;
        outcome.milliseconds = clock.elapsed();
        switch (copied.end) {
            case RowCopyResult::End::Stopped:
                return stopped(outcome, builder);
            case RowCopyResult::End::Refused:
                return refuse(outcome, builder, copied.failure);
            case RowCopyResult::End::ReadFailed:
                if (builder.replacing()) {
                    fail(outcome, builder, ReadFailure(), false);
                    return true;  // shown by the trap, which goes on as after any failed step
                }
                trap_.step(late(260), [&] { to_.append(table); });
                outcome.result = TableResult::Failed;
                outcome.failure = ReadFailure();
                return true;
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
        switch (settle(outcome, builder.workingName(), definition, description,
                       options_.verify ? &sent : nullptr, failure)) {
            case Settled::Stopped:
                return stopped(outcome, builder);
            case Settled::Refused:
                return refuse(outcome, builder, failure);
            case Settled::Done:
                break;
        }
    }
    if (!PlaceWithTriggers(destinationSession_, builder, recipe, triggers, definers_, failure)) {
        return builder.replacing() || overwrite ? fail(outcome, builder, failure, true)
                                                : refuse(outcome, builder, failure);
    }
    outcome.triggers = static_cast<int>(triggers.size());
    if (overwrite) trap_.step(160, [&] { ListRemove(to_, table); });
    trap_.step(late(260), [&] { to_.append(table); });
    outcome.result = TableResult::Copied;
    outcome.replaced = overwrite;
    outcome.milliseconds = clock.elapsed();
    if (full()) foreignKeys_.copied(table, definition, outcome.snapshot);
    return true;
}

void Send::addForeignKeys() {
    // A table without its foreign keys is in place with its rows and other keys; its line in
    // the report says what it lacks.
    const auto lacking = [&](const QString& table, const StatementFailure& failure) {
        for (TableOutcome& outcome : report_.tables) {
            if (outcome.table != table || outcome.result != TableResult::Copied) continue;
            outcome.result = TableResult::Failed;
            outcome.failure = failure;
        }
    };
    QString table;
    StatementFailure failure;
    if (!report_.interrupted && !foreignKeys_.addAll(destinationSession_, table, failure)) {
        ShowRuntimeError(ui_, failure);
        lacking(table, failure);
    }
    for (const QString& pending : foreignKeys_.pending()) lacking(pending, ForeignKeysNotAdded());
}

void Send::sendObjects(bool events, bool write) {
    if (!(events ? options_.events : options_.routines) || !destinationSession_.isOpen()) return;
    std::vector<StoredObject> objects;
    StatementFailure failure;
    if (!TryRun(failure, [&] {
            objects = events ? ReadEvents(sourceSession_) : ReadRoutines(sourceSession_);
        })) {
        ShowRuntimeError(ui_, failure);
        report_.objects.push_back({events ? ObjectKind::Event : ObjectKind::Procedure, QString(),
                                   TableResult::Failed, false, failure});
        return;
    }
    ObjectSettings settings{options_.eventsEnabled, options_.stop, write && !report_.interrupted};
    for (ObjectOutcome& outcome :
         SendObjects(ui_, destinationSession_, objects, definers_, settings))
        report_.objects.push_back(std::move(outcome));
}

}  // namespace

SendReport SendTables(UserInterface& ui, const ProfileSource& profiles, TableList& list1,
                      TableList& list2, Side source, const SendOptions& options) {
    Send send(ui, profiles, list1, list2, source, options);
    return send.run();
}

}  // namespace tablemill
