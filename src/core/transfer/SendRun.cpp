#include "SendRun.h"

#include "RoutineCopy.h"
#include "TransferLists.h"
#include "app/UserInterface.h"
#include "connection/DatabaseError.h"
#include "tables/MySQLTables.h"
#include "tables/TableList.h"

namespace tablemill {

namespace {

constexpr int kTimeout = 5000;  // seconds, for the connect and for every statement

StatementFailure ForeignKeysNotAdded() {
    return {0, QStringLiteral("Its foreign keys were not added: the send ended before them.")};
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

}  // namespace

void SendRun::onLists(const std::function<void()>& work) {
    std::lock_guard lock(lists_);
    if (options_.listAccess)
        options_.listAccess(work);
    else
        work();
}

bool SendRun::destinationLists(const QString& table) {
    return trap_.test(152, [&] {
        bool listed = false;
        onLists([&] { listed = ListContains(to_, table); });
        return listed;
    });
}

void SendRun::openDestination(DatabaseSession& session) const {
    session.setCommandTimeout(kTimeout);
    session.setConnectionTimeout(kTimeout);
    session.setSide(OtherSide(source_));
    session.open(profiles_.connectionString(OtherSide(source_), ConnectionStringStyle::Standard));
    PinDestinationSession(session, kTimeout);
}

std::vector<DatabaseSession*> SendRun::writerSessions(DestinationLane& lane) {
    const int wanted = writerPolicy().sessions();
    if (!lane.writersOpened) {
        lane.writersOpened = true;
        try {
            for (int i = 1; i < wanted; ++i) {
                auto session = std::make_unique<DatabaseSession>();
                openDestination(*session);
                lane.extraWriters.push_back(std::move(session));
            }
        } catch (const DatabaseError&) {
            lane.extraWriters.clear();  // one session writes, as it always can
        }
    }
    std::vector<DatabaseSession*> sessions{&lane.session};
    for (const auto& session : lane.extraWriters) sessions.push_back(session.get());
    return sessions;
}

void SendRun::open() {
    trap_.step(116, [&] { ui_.setPointer(Pointer::Busy); });
    trap_.step(120, [&] { sourceSession_.setCommandTimeout(kTimeout); });
    trap_.step(122, [&] { sourceSession_.setConnectionTimeout(kTimeout); });
    trap_.step(124, [&] { destinationSession_.setCommandTimeout(kTimeout); });
    trap_.step(126, [&] { destinationSession_.setConnectionTimeout(kTimeout); });
    sourceSession_.setSide(source_);
    destinationSession_.setSide(OtherSide(source_));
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

SendReport SendRun::run() {
    int current = -1;
    onLists([&] { current = from_.currentIndex(); });
    if (current == -1) {
        ui_.messageBox(QStringLiteral("Please select a table."), kAppTitle, Buttons::Ok,
                       Icon::None);
        return report_;
    }
    open();
    QStringList tables;
    onLists([&] { tables = SelectedTables(trap_, from_); });
    if (full()) tables = FullStructureOrder(tables, catalog_, references_);
    report_.sameDatabase = setup_.sameDatabase;
    if (options_.dryRun) {
        planAll(tables);
        close(false);
        return report_;
    }
    // Routines once the tables exist and before the views, which may call them.
    qsizetype firstView = 0;
    while (firstView < tables.size() && !(full() && catalog_.views.contains(tables[firstView])))
        ++firstView;
    const bool atOnce = writerPolicy().tablesAtOnce() > 1 && sourceSession_.isOpen() &&
                        destinationSession_.isOpen() && !setup_.sameDatabase;
    const bool carryOn = atOnce ? sendAtOnce(tables, firstView) : sendInTurn(tables, firstView);
    addForeignKeys();
    sendObjects(true, carryOn && !report_.interrupted);
    report_.definers = definers_.changes();
    close(true);
    return report_;
}

bool SendRun::sendInTurn(const QStringList& tables, qsizetype firstView) {
    const int count = static_cast<int>(tables.size());
    // Once a statement has been refused nothing more is written, so later tables are neither
    // asked about nor replaced: a confirmed overwrite never loses a table without its copy.
    bool carryOn = true;
    for (int k = 0; k <= count; ++k) {
        if (k == firstView) sendObjects(false, carryOn);
        if (k == count) break;
        TableOutcome outcome;
        outcome.table = tables[k];
        if (carryOn && stopRequested()) report_.interrupted = true;
        if (carryOn && !report_.interrupted) carryOn = copy(outcome, k + 1, count);
        report_.tables.push_back(outcome);
        if (options_.observer) options_.observer->tableFinished(outcome);
    }
    return carryOn;
}

void SendRun::planAll(const QStringList& tables) {
    if (setup_.sameDatabase || !sourceSession_.isOpen() || !destinationSession_.isOpen()) return;
    for (const QString& table : tables) {
        const bool listed = destinationLists(table);
        if (std::optional<TableWork> work = planTable(table, listed))
            report_.plan.push_back(work->plan);
    }
    planObjects();
}

void SendRun::planObjects() {
    for (bool events : {false, true}) {
        if (!(events ? options_.events : options_.routines)) continue;
        StatementFailure failure;
        std::vector<StoredObject> objects;
        if (!TryRun(failure, [&] {
                objects = events ? ReadEvents(sourceSession_) : ReadRoutines(sourceSession_);
            })) {
            ShowRuntimeError(ui_, failure);
            continue;
        }
        for (const StoredObject& object : objects)
            report_.plannedObjects.append(KindLabel(object.kind) + QLatin1Char(' ') + object.name);
    }
}

void SendRun::sendObjects(bool events, bool write) {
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

void SendRun::close(bool relist) {
    if (relist) {
        const QString sourceString =
            profiles_.connectionString(source_, ConnectionStringStyle::Standard);
        onLists([&] {
            trap_.step(late(268), [&] { AddTablesToMySQLList(ui_, from_, sourceString, source_); });
        });
    }
    // A session that never opened has nothing to close.
    if (sourceSession_.isOpen()) trap_.step(late(270), [&] { sourceSession_.close(); });
    if (destinationSession_.isOpen()) trap_.step(late(272), [&] { destinationSession_.close(); });
    trap_.step(late(274), [&] { ui_.setPointer(Pointer::Default); });
    trap_.step(late(276), [&] { ui_.setProgress(0); });
}

void SendRun::addForeignKeys() {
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

}  // namespace tablemill
