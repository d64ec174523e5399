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
#include "RowCopy.h"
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
    Triggers triggers;  // the source table's, made again once the copy is in place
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
    // Plans every table and stops: the dry run.
    void planAll(const std::vector<TableChoice>& tables);
    // The tables one after another, routines before the first view; false once nothing more
    // may be written in this send.
    bool sendInTurn(const std::vector<TableChoice>& tables, qsizetype firstView);
    // The same with the tables before the first view written several at once.
    bool sendAtOnce(const std::vector<TableChoice>& tables, qsizetype firstView);
    struct Prepared;
    // Every question, then every plan, before the first table starts.
    std::vector<Prepared> prepareAll(const std::vector<TableChoice>& tables);
    // Runs the tables `next` hands out on `lane` until it hands out no more, telling `ended`
    // of each.
    void runLane(DestinationLane& lane, std::vector<Prepared>& prepared,
                 const std::function<std::optional<size_t>()>& next,
                 const std::function<void(size_t)>& ended);
    // A table's line in the report, with its plan and foreign keys, in the send's order.
    void report(Prepared& prepared);
    // One prepared table on `lane`, unless an earlier failure or a stop ended the send.
    void runPrepared(DestinationLane& lane, Prepared& prepared, int index, int count);
    // Whether the destination has the table and the overwrite answer: false when the answer
    // is to keep it (the table is skipped).
    bool ask(TableOutcome& outcome);
    // Copies one table; false once nothing more may be written in this send.
    bool copy(TableOutcome& outcome, int index, int count);
    // Copies a table whose question is answered, planning it first unless `planned`.
    bool copyTable(DestinationLane& lane, TableOutcome& outcome, int index, int count,
                   const std::optional<TableWork>* planned);
    // Makes the copy's table and fills it; the value copyTable() returns when the table ends
    // here, empty when it goes on to be put in place.
    std::optional<bool> build(DestinationLane& lane, TableOutcome& outcome, TableBuilder& builder,
                              const TableWork& work);
    // Puts the complete copy in place with its triggers.
    bool place(DestinationLane& lane, TableOutcome& outcome, TableBuilder& builder,
               const TableWork& work);
    RowCopySettings rowSettings(DestinationLane& lane, const QString& table,
                                const TableBuilder& builder, RowDigests* digests);
    // Writes and checks the rows; the value copyTable() returns when the table ends here,
    // empty when it goes on to be put in place.
    std::optional<bool> fill(DestinationLane& lane, TableOutcome& outcome, TableBuilder& builder,
                             const TableWork& work, const QString& create);
    bool readFailed(TableOutcome& outcome, TableBuilder& builder);
    // What a table needs once its rows are in: its secondary keys, then the verify.
    enum class Settled { Done, Refused, Stopped };
    Settled settle(DestinationLane& lane, TableOutcome& outcome, const QString& target,
                   const TableWork& work, RowDigests* sent, StatementFailure& failure);
    void addForeignKeys();
    // The routines or events asked for; `write`: no refusal has ended the send.
    void sendObjects(bool events, bool write);
    // What a dry run lists of them: "procedure p", "event e".
    void planObjects();
    // The table failed: a copy beside the old table goes; told to the log under `operation`
    // unless that is empty (told already).
    bool fail(TableOutcome& outcome, TableBuilder& builder, const StatementFailure& failure,
              std::optional<SendOperation> operation);
    // The destination sessions that write a large table at once, the lane's own among them;
    // opened on first use and kept for the rest of the send. Empty when they cannot be opened.
    std::vector<DatabaseSession*> writerSessions(DestinationLane& lane);
    // How many sessions write a table and how many tables are written at once: see WriterPolicy.
    WriterPolicy writerPolicy() const {
        return {settings_.writers, setup_.destinationCores, settings_.jobs, full()};
    }
    // A refusal once the copy exists: a replaced table keeps its old contents, a new one what
    // was written.
    bool refuse(TableOutcome& outcome, TableBuilder& builder, const StatementFailure& failure,
                SendOperation operation);
    // Interrupted: what this send began of the table goes, the old table stays.
    bool stopped(TableOutcome& outcome, TableBuilder& builder);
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
    bool snapshot_ = false;    // the source reads inside one consistent snapshot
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
