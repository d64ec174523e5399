/*
 * Drives one send: run opens both sides, fixes the table order, then either plans every table (dry
 * run) or sends tables, foreign keys and events, and finally closes the sessions and copies log_'s
 * failures into the report. open must come first, since ordering, planning and sending all read
 * the setup, catalog and references it fills.
 */
#include "SendRun.h"

#include "RoutineCopy.h"
#include "connection/DatabaseError.h"

namespace tablemill {

namespace {

constexpr int kTimeout = 5000;  // seconds, for the connect and for every statement

// Given to every table whose foreign keys are still pending when addForeignKeys ends.
StatementFailure ForeignKeysNotAdded() {
    return {0, QStringLiteral("Its foreign keys were not added: the send ended before them.")};
}

}  // namespace

// Opens one more session to the side opposite the source, pinned as a destination session;
// writerSessions calls it for each extra writer.
void SendRun::openDestination(DatabaseSession& session) const {
    session.setCommandTimeout(kTimeout);
    session.setConnectionTimeout(kTimeout);
    session.setSide(OtherSide(source_));
    session.open(
        request_.profiles->connectionString(OtherSide(source_), ConnectionStringStyle::Standard));
    PinDestinationSession(session, kTimeout);
}

void SendRun::openSource(DatabaseSession& session) const {
    session.setCommandTimeout(kTimeout);
    session.setConnectionTimeout(kTimeout);
    session.setSide(source_);
    session.open(request_.profiles->connectionString(source_, ConnectionStringStyle::Standard));
    PinSourceSession(session, kTimeout);
}

std::vector<DatabaseSession*> SendRun::writerSessions(DestinationLane& lane) {
    const int wanted = writerPolicy().sessions();
    // writersOpened is set before any open, so a lane tries its extra sessions once; later calls
    // never retry.
    if (!lane.writersOpened) {
        lane.writersOpened = true;
        try {
            for (int i = 1; i < wanted; ++i) {
                auto session = std::make_unique<DatabaseSession>();
                openDestination(*session);
                lane.extraWriters.push_back(std::move(session));
            }
        } catch (const DatabaseError&) {
            // Sessions that did open are dropped too; an exception other than DatabaseError passes
            // on with writersOpened already true.
            lane.extraWriters.clear();  // one session writes, as it always can
        }
    }
    // The lane's own session always comes first. Example: a policy of 4 sessions gives it plus 3
    // extras; a policy of 0 or 1 gives it alone.
    std::vector<DatabaseSession*> sessions{&lane.session};
    for (const auto& session : lane.extraWriters) sessions.push_back(session.get());
    return sessions;
}

void SendRun::open() {
    const ProfileSource& profiles = *request_.profiles;
    for (DatabaseSession* session : {&sourceSession_, &destinationSession_}) {
        session->setCommandTimeout(kTimeout);
        session->setConnectionTimeout(kTimeout);
    }
    sourceSession_.setSide(source_);
    destinationSession_.setSide(OtherSide(source_));
    // Each open is attempted and logged on its own, so a refused source does not stop the
    // destination from being tried.
    log_.attempt(SendOperation::OpenSource, QString(), [&] {
        sourceSession_.open(profiles.connectionString(source_, ConnectionStringStyle::Standard));
    });
    log_.attempt(SendOperation::OpenDestination, QString(), [&] {
        destinationSession_.open(
            profiles.connectionString(OtherSide(source_), ConnectionStringStyle::Standard));
    });
    // Without both sessions nothing is prepared: setup_, catalog_ and references_ keep their
    // defaults.
    if (!bothOpen()) return;
    log_.attempt(SendOperation::PrepareSides, QString(), [&] {
        setup_ = PrepareTransfer(sourceSession_, destinationSession_, kTimeout);
        // Every table is read as of this moment, until the session closes; a large table
        // also by the readers that share the moment.
        QStringList names;
        for (const TableChoice& choice : request_.tables) names.append(choice.table);
        readers_.start(sourceSession_, names, writerPolicy().sessions() - 1,
                       [this](DatabaseSession& session) { openSource(session); });
        // Reached only once the readers have started; a throw earlier in this block leaves it
        // false and skips the catalog and references.
        snapshot_ = true;
        catalog_ = ReadSourceCatalog(sourceSession_);
        if (full()) references_ = ReadReferences(destinationSession_);
    });
}

std::vector<TableChoice> SendRun::sendOrder() const {
    if (!full()) return request_.tables;
    QStringList names;
    for (const TableChoice& choice : request_.tables) names.append(choice.table);
    std::vector<TableChoice> ordered;
    // Each name of the computed order is mapped back to the request's choice for it, keeping its
    // `as` name.
    for (const QString& name : FullStructureOrder(names, catalog_, references_)) {
        for (const TableChoice& choice : request_.tables) {
            if (choice.table == name) ordered.push_back(choice);
        }
    }
    return ordered;
}

SendReport SendRun::run() {
    QElapsedTimer clock;
    clock.start();
    open();
    const std::vector<TableChoice> tables = sendOrder();
    report_.sameDatabase = setup_.sameDatabase;
    if (settings_.dryRun) {
        planAll(tables);
    } else {
        // Routines once the tables exist and before the views, which may call them.
        qsizetype firstView = 0;
        // Ends at the first view under the full structure, otherwise at the table count. Example:
        // order [s, t, v] with v a view gives 2.
        while (firstView < static_cast<qsizetype>(tables.size()) &&
               !(full() && catalog_.views.contains(tables[static_cast<size_t>(firstView)].table)))
            ++firstView;
        const bool carryOn = sendTables(tables, firstView);
        // Runs even after a failed or stopped send, so pending foreign keys are marked on their
        // tables.
        addForeignKeys();
        // Events are written only when the tables carried on and no stop came; otherwise
        // SendObjects gets them with write false.
        sendObjects(true, carryOn && !report_.interrupted);
        report_.definers = definers_.changes();
    }
    close();
    report_.failures = log_.failures();
    // Time waiting for answers (waited_) is taken off; the clamp keeps the result from going below
    // zero.
    report_.milliseconds = qMax<qint64>(0, clock.elapsed() - waited_);
    return report_;
}

void SendRun::planAll(const std::vector<TableChoice>& tables) {
    if (!bothOpen()) return;
    for (const TableChoice& choice : tables) {
        if (replacesItself(choice)) continue;
        const bool listed = decider_.destinationHas(choice.target());
        StatementFailure failure;
        if (std::optional<TableWork> work = planTable(choice, listed, failure)) {
            if (work->syncKey) countChanges(*work);
            report_.plan.push_back(work->plan);
        }
    }
    planObjects();
}

void SendRun::planObjects() {
    for (bool events : {false, true}) {
        if (!(events ? settings_.events : settings_.routines)) continue;
        std::vector<StoredObject> objects;
        // A failed listing is logged and leaves that kind out of plannedObjects; the other kind is
        // still tried.
        if (!log_.attempt(SendOperation::ReadObjects, QString(), [&] {
                objects = events ? ReadEvents(sourceSession_) : ReadRoutines(sourceSession_);
            }))
            continue;
        for (const StoredObject& object : objects)
            report_.plannedObjects.append(KindLabel(object.kind) + QLatin1Char(' ') + object.name);
    }
}

void SendRun::sendObjects(bool events, bool write) {
    if (!(events ? settings_.events : settings_.routines) || !destinationSession_.isOpen()) return;
    std::vector<StoredObject> objects;
    StatementFailure failure;
    if (!TryRun(failure, [&] {
            objects = events ? ReadEvents(sourceSession_) : ReadRoutines(sourceSession_);
        })) {
        log_.fail(SendOperation::ReadObjects, QString(), failure);
        // A listing failure becomes one report line with no name; routines are reported under the
        // Procedure kind.
        report_.objects.push_back({events ? ObjectKind::Event : ObjectKind::Procedure, QString(),
                                   TableResult::Failed, false, failure});
        return;
    }
    ObjectSettings settings{decider_, log_, settings_.eventsEnabled, stop_,
                            write && !report_.interrupted};
    for (ObjectOutcome& outcome : SendObjects(destinationSession_, objects, definers_, settings))
        report_.objects.push_back(std::move(outcome));
}

void SendRun::close() {
    // A session that never opened has nothing to close.
    if (sourceSession_.isOpen())
        log_.attempt(SendOperation::CloseSource, QString(), [&] { sourceSession_.close(); });
    if (destinationSession_.isOpen()) {
        log_.attempt(SendOperation::CloseDestination, QString(),
                     [&] { destinationSession_.close(); });
    }
}

void SendRun::addForeignKeys() {
    // A table without its foreign keys is in place with its rows and other keys; its line in
    // the report says what it lacks.
    const auto lacking = [&](const QString& table, const StatementFailure& failure) {
        for (TableOutcome& outcome : report_.tables) {
            // Matches on the copy's name, and only a Copied line changes, so the table addAll
            // stopped at keeps the server's failure when the pending pass reaches it.
            if (outcome.target != table || outcome.result != TableResult::Copied) continue;
            outcome.result = TableResult::Failed;
            outcome.failure = failure;
        }
    };
    QString table;
    StatementFailure failure;
    // After a stop no key is added; every pending table then gets ForeignKeysNotAdded below.
    if (!report_.interrupted && !foreignKeys_.addAll(destinationSession_, table, failure)) {
        log_.fail(SendOperation::Finish, table, failure);
        lacking(table, failure);
    }
    for (const QString& pending : foreignKeys_.pending()) lacking(pending, ForeignKeysNotAdded());
}

}  // namespace tablemill
