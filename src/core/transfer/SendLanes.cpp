/*
 * Sends the chosen tables before the first view, either on several destination sessions at once
 * with one thread each or all on the send's own lane, then sends the views one by one on that
 * lane. With several lanes, every question is asked and every table planned first; with one lane,
 * each table is asked on its turn and reported as it ends. Lane threads take table indexes from a
 * shared counter, and a table marked alone waits for every table before it. The calling thread
 * reports tables in list order through Endings.
 */
#include <condition_variable>
#include <thread>

#include "SendRun.h"
#include "connection/DatabaseError.h"
#include "connection/SshTunnels.h"

namespace tablemill {

// A table thread's own place on the destination.
struct SendRun::OwnLane {
    // Members are built in declaration order, so session and arrival exist before lane is built
    // from them.
    explicit OwnLane(std::function<void(DatabaseSession&)> open)
        : arrival(std::move(open)), lane{session, arrival} {}

    DatabaseSession session;
    ArrivalCheck arrival;
    DestinationLane lane;
};

namespace {

QString SameDatabaseText(const QString& table) {
    return table + QStringLiteral(
                       " was not sent: MySQL #1 and MySQL #2 are the same database, so the "
                       "table would replace itself. Nothing was changed.");
}

// Which tables have ended: the send's thread reports them in order, and a table that starts
// alone waits for those before it.
class Endings {
  public:
    explicit Endings(size_t count) : ended_(count, false) {}

    void end(size_t table) {
        {
            std::lock_guard lock(mutex_);
            // first_ moves past the leading run of ended tables: with 0 and 2 ended it is 1, and
            // when 1 ends it jumps to 3.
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

std::vector<SendRun::Prepared> SendRun::prepare(const std::vector<TableChoice>& tables,
                                                bool together) {
    std::vector<Prepared> prepared(tables.size());
    QStringList names;
    for (const TableChoice& choice : tables) names.append(choice.table);
    const std::vector<bool> alone = full() ? StartsAlone(names, catalog_, references_)
                                           : std::vector<bool>(prepared.size(), false);
    for (size_t k = 0; k < prepared.size(); ++k) {
        prepared[k].choice = tables[k];
        prepared[k].outcome.table = tables[k].table;
        prepared[k].outcome.target = tables[k].target();
        prepared[k].alone = alone[k];
    }
    // asked stays false here, so runPrepared asks each table on its turn.
    if (!together) return prepared;  // each is asked and planned when its turn comes
    for (Prepared& table : prepared) {
        table.asked = true;
        table.go = ask(table.outcome);
    }
    // Planned once every answer is in, so that no question waits behind the source.
    for (Prepared& table : prepared) {
        // Skipped tables get no plan, so their work stays empty.
        if (!table.go) continue;
        table.planned = true;
        table.work = planTable(table.choice, table.outcome.destinationHad, table.planFailure);
    }
    return prepared;
}

void SendRun::runPrepared(DestinationLane& lane, Prepared& prepared, int index, int count) {
    {
        std::lock_guard lock(shared_);
        // A stop seen while the send carries on marks the report interrupted; after that, or after
        // a failed copy, no table starts.
        if (carryOn_ && stopRequested()) report_.interrupted = true;
        if (!carryOn_ || report_.interrupted) return;  // not sent
    }
    // Checked before the question, so nobody is asked about a table that would replace itself. The
    // table fails with code 0, and carryOn_ is left as it was.
    if (replacesItself(prepared.choice)) {
        prepared.outcome.result = TableResult::Failed;
        prepared.outcome.failure = {0, SameDatabaseText(prepared.outcome.table)};
        log_.fail(SendOperation::SameDatabase, prepared.outcome.table, prepared.outcome.failure);
        return;
    }
    if (!prepared.asked) {
        prepared.asked = true;
        prepared.go = ask(prepared.outcome);
    }
    if (!prepared.go) return;  // skipped
    // A failed copy stops every table not yet begun.
    if (!copyTable(lane, prepared, index, count)) carryOn_ = false;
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

void SendRun::report(Prepared& prepared) {
    // The plan is reported only where there is work and outcome.started is set.
    if (prepared.outcome.started && prepared.work) report_.plan.push_back(prepared.work->plan);
    // In the send's order, as one table after another would give them.
    if (full() && prepared.work && prepared.outcome.result == TableResult::Copied)
        foreignKeys_.copied(prepared.outcome.target, prepared.work->definition,
                            prepared.outcome.snapshot);
    report_.tables.push_back(prepared.outcome);
    log_.tableEnded(prepared.outcome);
}

// Opens lanes until `wanted` is reached or the destination refuses a session, which is then
// dropped; the result can be empty.
std::vector<std::unique_ptr<SendRun::OwnLane>> SendRun::openLanes(size_t wanted) {
    std::vector<std::unique_ptr<OwnLane>> lanes;
    const auto open = [this](DatabaseSession& session) { openDestination(session); };
    while (lanes.size() < wanted) {
        auto own = std::make_unique<OwnLane>(open);
        try {
            open(own->session);
            own->arrival.open();
        } catch (const DatabaseError&) {
            break;  // as many tables at once as the destination takes sessions
        }
        lanes.push_back(std::move(own));
    }
    return lanes;
}

bool SendRun::sendTables(const std::vector<TableChoice>& tables, qsizetype firstView) {
    const size_t beforeViews = static_cast<size_t>(firstView);
    const size_t atOnce = static_cast<size_t>(writerPolicy().tablesAtOnce());
    // Several lanes ask every question first; one lane asks each when its turn comes.
    const bool together = atOnce > 1 && bothOpen() && !setup_.sameDatabase;
    std::vector<Prepared> prepared = prepare(tables, together);
    const std::vector<std::unique_ptr<OwnLane>> lanes =
        together ? openLanes(qMin(beforeViews, atOnce)) : decltype(lanes)();
    SourceTurns turns(prepared.size());
    Endings endings(prepared.size());
    std::mutex handing;
    size_t handed = 0;
    size_t reported = 0;
    const auto next = [&]() -> std::optional<size_t> {
        std::lock_guard lock(handing);
        if (handed >= beforeViews) return std::nullopt;
        // Waiting here while holding handing keeps later tables back too: with 0 and 1 running and
        // 2 alone, every lane waits until both end.
        if (prepared[handed].alone) endings.waitForAllBefore(handed);
        return handed++;
    };
    // With no thread of its own each table is reported as it ends.
    const auto ended = [&](size_t table) {
        endings.end(table);
        // On the single lane, tables end in list order, so reported matches table and the loop
        // below finds nothing left.
        if (lanes.empty()) report(prepared[reported++]);
    };
    // Also runs in together mode when no lane could open; the questions already asked are not
    // asked again.
    if (lanes.empty()) runLane(lane_, prepared, next, ended);
    {
        // The jthreads join as this block ends, after the reporting loop, so every lane is done
        // before sendObjects.
        std::vector<std::jthread> threads;
        for (const auto& own : lanes) {
            own->lane.turns = &turns;
            threads.emplace_back([&, lane = &own->lane] {
                // The send's tunnels are open and their hosts trusted: nobody is asked here.
                const SshTunnelScope tunnels;
                runLane(*lane, prepared, next, ended);
            });
        }
        // Reported in list order, whatever order the lanes end in.
        for (; reported < beforeViews; ++reported) {
            endings.waitFor(reported);
            report(prepared[reported]);
        }
    }
    sendObjects(false, carryOn_);
    // The views, one after another.
    for (size_t k = beforeViews; k < prepared.size(); ++k) {
        // Each view is reported right after it runs.
        runPrepared(lane_, prepared[k], static_cast<int>(k) + 1, static_cast<int>(tables.size()));
        report(prepared[k]);
    }
    return carryOn_;
}

}  // namespace tablemill
