/*
 * Sends the tables before the first view on several destination sessions at once, one thread each,
 * after every question has been asked and every table planned. The views then follow one by one on
 * the send's own lane. Lane threads take table indexes from a shared counter. The calling thread
 * reports each table in list order as Endings says it has ended. A table marked alone is handed
 * out only once every table before it has ended.
 */
#include <condition_variable>
#include <thread>

#include "SendRun.h"
#include "SerialUserInterface.h"
#include "SharedObserver.h"
#include "connection/DatabaseError.h"
#include "connection/SshTunnels.h"

namespace tablemill {

// One table from its question to its report: written by the lane thread it was handed to, and read
// by the reporting thread only after Endings marks it ended.
struct SendRun::Prepared {
    TableOutcome outcome;
    bool go = false;  // not skipped by its answer: to be copied
    bool listed = false;
    std::optional<TableWork> work;
    bool started = false;  // its copy began
    bool alone = false;    // starts only once every table before it has ended
};

namespace {

// A table thread's own place on the destination.
struct OwnLane {
    OwnLane(UserInterface& ui, const QString& location, std::function<void(DatabaseSession&)> open,
            SendObserver* observer)
        : trap(ui, location),
          arrival(std::move(open)),
          lane{ui, trap, session, arrival, observer} {}

    // Members are built in declaration order, and lane is built from trap, session and arrival, so
    // those three come first.
    ErrorTrap trap;
    DatabaseSession session;
    ArrivalCheck arrival;
    DestinationLane lane;
};

// Which tables have ended: the send's thread reports them in order, and a table that starts
// alone waits for those before it.
class Endings {
  public:
    explicit Endings(size_t count) : ended_(count, false) {}

    void end(size_t table) {
        {
            std::lock_guard lock(mutex_);
            // first_ counts the leading run of ended tables: with 0 and 2 ended it is 1, and when
            // 1 ends it moves to 3.
            ended_[table] = true;
            while (first_ < ended_.size() && ended_[first_]) ++first_;
        }
        changed_.notify_all();
    }
    void waitFor(size_t table) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_[table]; });
    }
    void waitForAllBefore(size_t table) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return first_ >= table; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> ended_;
    size_t first_ = 0;
};

}  // namespace

std::vector<SendRun::Prepared> SendRun::prepareAll(const QStringList& tables) {
    std::vector<Prepared> prepared(static_cast<size_t>(tables.size()));
    const std::vector<bool> alone = full() ? StartsAlone(tables, catalog_, references_)
                                           : std::vector<bool>(prepared.size(), false);
    for (size_t k = 0; k < prepared.size(); ++k) {
        prepared[k].outcome.table = tables[static_cast<qsizetype>(k)];
        prepared[k].alone = alone[k];
        // Every question is asked here, in list order, before any table is planned or copied.
        prepared[k].go = ask(prepared[k].outcome, prepared[k].listed);
    }
    // Planned once every answer is in, so that no question waits behind the source.
    for (Prepared& table : prepared) {
        if (table.go) table.work = planTable(table.outcome.table, table.listed);
    }
    return prepared;
}

void SendRun::runPrepared(DestinationLane& lane, Prepared& prepared, int index, int count) {
    if (!prepared.go) return;  // skipped
    {
        std::lock_guard lock(shared_);
        // A stop seen while the send still carries on marks the report interrupted. From then on,
        // or once a copy has failed, no table starts, so started stays false and its plan is not
        // reported.
        if (carryOn_ && stopRequested()) report_.interrupted = true;
        if (!carryOn_ || report_.interrupted) return;  // not sent
    }
    prepared.started = true;
    // A failed copy stops every table not yet begun.
    if (!copyTable(lane, prepared.outcome, prepared.listed, index, count, &prepared.work))
        carryOn_ = false;
}

void SendRun::runLane(DestinationLane& lane, std::vector<Prepared>& prepared,
                      const std::function<std::optional<size_t>()>& next,
                      const std::function<void(size_t)>& ended) {
    const int count = static_cast<int>(prepared.size());
    while (const std::optional<size_t> table = next()) {
        lane.table = *table;
        runPrepared(lane, prepared[*table], static_cast<int>(*table) + 1, count);
        lane.endTable();
        ended(*table);
    }
}

void SendRun::report(const Prepared& prepared, SharedObserver& observer) {
    if (prepared.started && prepared.work) report_.plan.push_back(prepared.work->plan);
    // In the send's order, as one table after another would give them.
    if (full() && prepared.work && prepared.outcome.result == TableResult::Copied)
        foreignKeys_.copied(prepared.outcome.table, prepared.work->definition,
                            prepared.outcome.snapshot);
    report_.tables.push_back(prepared.outcome);
    observer.tableFinished(prepared.outcome);
}

bool SendRun::sendAtOnce(const QStringList& tables, qsizetype firstView) {
    std::vector<Prepared> prepared = prepareAll(tables);
    const size_t atOnce = static_cast<size_t>(firstView);
    SerialUserInterface serialUi(ui_);
    SharedObserver observer(options_.observer);
    std::vector<std::unique_ptr<OwnLane>> lanes;
    const auto open = [this](DatabaseSession& session) { openDestination(session); };
    // At most one lane per table before the views, and no more than the writer policy allows; the
    // first session the destination refuses ends the opening and is dropped.
    while (lanes.size() < qMin(atOnce, static_cast<size_t>(writerPolicy().tablesAtOnce()))) {
        auto own = std::make_unique<OwnLane>(serialUi, trap_.locationText(), open, observer.lane());
        try {
            open(own->session);
            own->arrival.open();
        } catch (const DatabaseError&) {
            break;  // as many tables at once as the destination takes sessions
        }
        lanes.push_back(std::move(own));
    }
    SourceTurns turns(prepared.size());
    Endings endings(prepared.size());
    std::mutex handing;
    size_t handed = 0;
    const auto next = [&]() -> std::optional<size_t> {
        std::lock_guard lock(handing);
        if (handed >= atOnce) return std::nullopt;
        // An alone table waits while holding handing, so no later table is handed out before it
        // either: with 0 and 1 running and 2 alone, every lane waits until both end.
        if (prepared[handed].alone) endings.waitForAllBefore(handed);
        return handed++;
    };
    const auto ended = [&](size_t table) { endings.end(table); };
    // With no lane opened, the calling thread copies every table itself, and the reporting loop
    // below then finds each one already ended.
    if (lanes.empty()) runLane(lane_, prepared, next, ended);
    {
        // The jthreads join when this block ends, after the reporting loop, so every lane is done
        // before sendObjects.
        std::vector<std::jthread> threads;
        for (const auto& own : lanes) {
            own->lane.turns = &turns;
            threads.emplace_back([&, lane = &own->lane] {
                const SshTunnelScope tunnels(&serialUi);
                runLane(*lane, prepared, next, ended);
            });
        }
        // Reported in list order, whatever order the lanes finish in.
        for (size_t k = 0; k < atOnce; ++k) {
            endings.waitFor(k);
            report(prepared[k], observer);
        }
    }
    sendObjects(false, carryOn_);
    // The views, one after another.
    for (size_t k = atOnce; k < prepared.size(); ++k) {
        runPrepared(lane_, prepared[k], static_cast<int>(k) + 1, static_cast<int>(tables.size()));
        report(prepared[k], observer);
    }
    return carryOn_;
}

}  // namespace tablemill
