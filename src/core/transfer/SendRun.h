#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "ArrivalCheck.h"
#include "Definers.h"
#include "DestinationLane.h"
#include "ForeignKeys.h"
#include "KeyRanges.h"
#include "RowCopy.h"
#include "RowDigestSql.h"
#include "SchemaCopy.h"
#include "SendLog.h"
#include "SendOrder.h"
#include "SendRequest.h"
#include "SnapshotReaders.h"
#include "SourceSnapshot.h"
#include "TableDefinition.h"
#include "TransferSetup.h"
#include "TriggerCopy.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

class RowDigests;
class TableBuilder;

// One table's plan and what it was made from.
struct TableWork {
    TablePlan plan;
    ColumnDescription description;
    TableDefinition definition;
    Triggers triggers;              // the source table's, made again once the copy is in place
    std::optional<RowKey> syncKey;  // set where a sync compares the table with its copy
    // Set where the copy beside a table it replaces can be carried on by a later send: a copy
    // that fails is then kept, not dropped.
    std::optional<RowKey> carryKey;
    bool resume = false;  // the copy a broken send left is carried on (Phase::Resume)
};

// One send: both sessions, their setup, each table's plan and its outcome. SendRun.cpp runs the
// send as a whole, TableSend.cpp one table, SendAtOnce.cpp several tables at once.
class SendRun {
  public:
    SendRun(const SendRequest& request, Decider& decider, SendLog& log,
            const std::atomic<bool>* stop)
        : request_(request),
          settings_(request.settings),
          decider_(decider),
          log_(log),
          stop_(stop),
          source_(request.source),
          definers_(destinationSession_, settings_.definer),
          arrival_([this](DatabaseSession& session) { openDestination(session); }),
          lane_{destinationSession_, arrival_} {}

    SendReport run();

  private:
    bool full() const { return settings_.structure == SendStructure::Full; }
    bool stopRequested() const { return stop_ && stop_->load(std::memory_order_relaxed); }
    bool bothOpen() const { return sourceSession_.isOpen() && destinationSession_.isOpen(); }
    // Both sides are one database and the copy would take the table's own name: it would
    // replace itself. A copy under another name is a copy like any other.
    bool replacesItself(const TableChoice& choice) const {
        return setup_.sameDatabase &&
               choice.target().compare(choice.table, Qt::CaseInsensitive) == 0;
    }
    void open();
    // Both sessions closed.
    void close();
    // Another session on the destination, set up as the send's own.
    void openDestination(DatabaseSession& session) const;
    // Another session on the source, set up as the send's own (its snapshot is not started).
    void openSource(DatabaseSession& session) const;
    // The request's tables in the order they are sent.
    std::vector<TableChoice> sendOrder() const;
    // What happens to one table, read from the source when its turn comes; empty when its
    // definition or its rows cannot be read (told to the log; `failure` says why).
    std::optional<TableWork> planTable(const TableChoice& choice, bool listed,
                                       StatementFailure& failure);
    QString createStatement(const TableWork& work, const QString& name) const;
    // A sync of the table: sets `work.syncKey` where the destination's table can be compared
    // with it, else returns why it is copied whole.
    QString planSync(TableWork& work);
    // What a sync of the table would change, for the dry run.
    void countChanges(TableWork& work);
    // Whether a copy of the table that fails may be kept for a later send to carry on, and
    // whether one that an earlier send kept is carried on now.
    void planCarryOn(TableWork& work);
    // Whether the destination may hold the copy `copy` that an earlier send kept: its kept
    // copies are listed once per send, so a table without one costs no probe.
    bool mayHaveKeptCopy(const QString& copy);
    // Plans every table and stops: the dry run.
    void planAll(const std::vector<TableChoice>& tables);
    // The tables before the first view on the send's lanes (one, or several at once; each on a
    // thread of its own), routines next, then the views one after another; false once nothing
    // more may be written in this send.
    bool sendTables(const std::vector<TableChoice>& tables, qsizetype firstView);
    // A table of the request on its way: its question, its plan, its outcome.
    struct Prepared {
        TableChoice choice;
        TableOutcome outcome;
        bool asked = false;  // its question is answered (or needs none)
        bool go = false;     // not skipped by its answer: to be copied
        bool planned = false;
        std::optional<TableWork> work;
        StatementFailure planFailure;  // why it has no plan
        bool alone = false;            // starts only once every table before it has ended
    };
    struct OwnLane;
    // Each table's place in the send; with `together` every question, then every plan, before
    // the first table starts, else each when its turn comes.
    std::vector<Prepared> prepare(const std::vector<TableChoice>& tables, bool together);
    // Up to `wanted` lanes of their own on the destination, as many as it takes sessions.
    std::vector<std::unique_ptr<OwnLane>> openLanes(size_t wanted);
    // Runs the tables `next` hands out on `lane` until it hands out no more, telling `ended`
    // of each.
    void runLane(DestinationLane& lane, std::vector<Prepared>& prepared,
                 const std::function<std::optional<size_t>()>& next,
                 const std::function<void(size_t)>& ended);
    // A table's line in the report, with its plan and foreign keys, in the send's order.
    void report(Prepared& prepared);
    // One table on `lane`, unless an earlier failure or a stop ended the send.
    void runPrepared(DestinationLane& lane, Prepared& prepared, int index, int count);
    // Whether the destination has the table and the overwrite answer: false when the answer
    // is to keep it (the table is skipped).
    bool ask(TableOutcome& outcome);
    // Copies a table whose question is answered, planning it first unless it was; false once
    // nothing more may be written in this send.
    bool copyTable(DestinationLane& lane, Prepared& prepared, int index, int count);

    // How a phase of a table's plan ended.
    enum class PhaseEnd {
        Done,
        Refused,  // the destination refused: nothing more is written in this send
        Stopped,  // a stop request: what the send began of the table goes
        Failed,   // the source could not be read: the table fails, the send goes on
    };
    struct PhaseResult {
        PhaseEnd end = PhaseEnd::Done;
        StatementFailure failure = {};
        SendOperation operation = SendOperation::Finish;
        bool told = false;  // told to the log where it happened
        static PhaseResult Refused(const StatementFailure& failure, SendOperation operation) {
            return {PhaseEnd::Refused, failure, operation, false};
        }
    };
    struct TableRun;
    // Runs the table's plan, phase by phase, until one does not end done; then finish().
    bool runPlan(TableRun& run);
    PhaseResult runPhase(Phase phase, TableRun& run);
    // The one place a table ends: its outcome, and what stays of its copy.
    bool finish(TableRun& run, const PhaseResult& result);
    PhaseResult compare(TableRun& run);
    PhaseResult resume(TableRun& run);
    // A phase that wrote rows and ended because a session was lost: the lost sessions are
    // opened again (a few tries, each told) and the table carries on from what is committed.
    // Returns `result` where it cannot.
    PhaseResult carryOn(Phase phase, TableRun& run, PhaseResult result);
    PhaseResult carryOnOnce(Phase phase, TableRun& run);
    // Waits, then opens again whichever of the table's sessions no longer answers; false when
    // one cannot be opened or a stop came.
    bool reconnect(TableRun& run, int attempt, const StatementFailure& cause);
    // Brings `target` to the source's rows (see SyncRows) and tells the outcome what changed.
    PhaseResult syncInto(TableRun& run, const QString& target, const RowKey& key, bool rowByRow,
                         const RowCopySettings& rows);
    PhaseResult createCopy(TableRun& run);
    PhaseResult fill(TableRun& run);
    PhaseResult addKeys(TableRun& run);
    PhaseResult checkArrival(TableRun& run);
    PhaseResult verify(TableRun& run);
    // Puts the complete copy in place with its triggers.
    PhaseResult place(TableRun& run);
    RowCopySettings rowSettings(DestinationLane& lane, const QString& table,
                                const TableBuilder& builder, RowDigests* digests);
    void addForeignKeys();
    // The routines or events asked for; `write`: no refusal has ended the send.
    void sendObjects(bool events, bool write);
    // What a dry run lists of them: "procedure p", "event e".
    void planObjects();
    // The destination sessions that write a large table at once, the lane's own among them;
    // opened on first use and kept for the rest of the send. Empty when they cannot be opened.
    std::vector<DatabaseSession*> writerSessions(DestinationLane& lane);
    // How many sessions write a table and how many tables are written at once: see WriterPolicy.
    WriterPolicy writerPolicy() const {
        return {settings_.writers, setup_.destinationCores, settings_.jobs, full(),
                setup_.destinationRoundTripMs >= 1.0};
    }
    // Runs a decider's call, keeping the time it took out of the send's.
    template <typename Call>
    auto waitFor(const Call& call) {
        QElapsedTimer waiting;
        waiting.start();
        auto answer = call();
        waited_ += waiting.elapsed();
        return answer;
    }

    const SendRequest& request_;
    const SendSettings& settings_;
    Decider& decider_;
    SendLog& log_;
    const std::atomic<bool>* stop_;
    Side source_;
    DatabaseSession sourceSession_;
    DatabaseSession destinationSession_;
    TransferSetup setup_;
    SourceCatalog catalog_;
    std::optional<DigestFunction> digest_;   // what both servers digest rows with, once asked
    std::optional<QStringList> keptCopies_;  // the kept copies, listed on first use
    bool keptCopiesUnknown_ = false;         // the listing failed: every table is probed
    bool snapshot_ = false;                  // the source reads inside one consistent snapshot
    SnapshotReaders readers_;  // further source sessions that read large tables in key ranges
    References references_;
    ForeignKeys foreignKeys_;
    Definers definers_;
    SendReport report_;
    ArrivalCheck arrival_;
    DestinationLane lane_;           // where the send writes one table after another
    std::atomic<qint64> waited_{0};  // milliseconds spent waiting for the decider
    // Tables written at once share these: the report's stop and foreign keys.
    std::mutex shared_;
    std::atomic<bool> carryOn_{true};
};

}  // namespace tablemill
