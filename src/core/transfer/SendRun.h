#pragma once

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
#include "SendOrder.h"
#include "SendReport.h"
#include "SourceSnapshot.h"
#include "TableDefinition.h"
#include "TransferSetup.h"
#include "TriggerCopy.h"
#include "app/ErrorTrap.h"
#include "app/LocationTexts.h"
#include "connection/ConnectionProfile.h"
#include "connection/DatabaseSession.h"

namespace tablemill {

class RowDigests;
class SharedObserver;
class TableBuilder;
class TableList;
class UserInterface;

// One table's plan and what it was made from.
struct TableWork {
    TablePlan plan;
    ColumnDescription description;
    TableDefinition definition;
    Triggers triggers;  // the source table's, made again once the copy is in place
};

// One send (SendTables): both sessions, their setup, each table's plan and what the tables
// screen shows of it. SendRun.cpp runs the send as a whole, TableSend.cpp one table,
// SendAtOnce.cpp several tables at once.
class SendRun {
  public:
    SendRun(UserInterface& ui, const ProfileSource& profiles, TableList& list1, TableList& list2,
            Side source, const SendOptions& options)
        : ui_(ui),
          profiles_(profiles),
          toTwo_(source == Side::One),
          from_(toTwo_ ? list1 : list2),
          to_(toTwo_ ? list2 : list1),
          source_(source),
          options_(options),
          trap_(ui, toTwo_ ? location::kForm2SendTo2 : location::kForm2SendTo1),
          definers_(destinationSession_, options.definer),
          arrival_([this](DatabaseSession& session) { openDestination(session); }),
          lane_{ui, trap_, destinationSession_, arrival_, options.observer} {}

    SendReport run();

  private:
    // "Send Table(s) to MySQL #2" numbers its steps two higher from 250 on.
    int late(int step) const { return toTwo_ ? step + 2 : step; }
    bool full() const { return options_.structure == SendStructure::Full; }
    bool stopRequested() const {
        return options_.stop && options_.stop->load(std::memory_order_relaxed);
    }
    void open();
    // Every read and edit of the two lists goes through here (see SendOptions::listAccess).
    void onLists(const std::function<void()>& work);
    // Step 152: the destination list shows `table` (letter case aside).
    bool destinationLists(const QString& table);
    // The end of every send: the source list read again (not after a dry run), both sessions
    // closed, the pointer and the progress back.
    void close(bool relist);
    // Another session on the destination, set up as the send's own.
    void openDestination(DatabaseSession& session) const;
    // What happens to one table, read from the source when its turn comes; empty when its
    // definition cannot be read (shown by the trap).
    std::optional<TableWork> planTable(const QString& table, bool listed);
    QString createStatement(const TableWork& work, const QString& name) const;
    // Plans every table and stops: the dry run.
    void planAll(const QStringList& tables);
    // The tables one after another, routines before the first view; false once nothing more
    // may be written in this send.
    bool sendInTurn(const QStringList& tables, qsizetype firstView);
    // The same with the tables before the first view written several at once.
    bool sendAtOnce(const QStringList& tables, qsizetype firstView);
    struct Prepared;
    // Every question, then every plan, before the first table starts.
    std::vector<Prepared> prepareAll(const QStringList& tables);
    // Runs the tables `next` hands out on `lane` until it hands out no more, telling `ended`
    // of each.
    void runLane(DestinationLane& lane, std::vector<Prepared>& prepared,
                 const std::function<std::optional<size_t>()>& next,
                 const std::function<void(size_t)>& ended);
    // A table's line in the report, with its plan and foreign keys, in the send's order.
    void report(const Prepared& prepared, SharedObserver& observer);
    // One prepared table on `lane`, unless an earlier failure or a stop ended the send.
    void runPrepared(DestinationLane& lane, Prepared& prepared, int index, int count);
    // Step 152 and the overwrite question: false when the answer is No (the table is skipped).
    bool ask(TableOutcome& outcome, bool& listed);
    // Copies one table; false once nothing more may be written in this send.
    bool copy(TableOutcome& outcome, int index, int count);
    // Copies a table whose question is answered, planning it first unless `planned`.
    bool copyTable(DestinationLane& lane, TableOutcome& outcome, bool listed, int index, int count,
                   const std::optional<TableWork>* planned);
    RowCopySettings rowSettings(DestinationLane& lane, const TableBuilder& builder,
                                RowDigests* digests);
    // Writes and checks the rows; the value copy() returns when the table ends here, empty
    // when it goes on to be put in place.
    std::optional<bool> fill(DestinationLane& lane, TableOutcome& outcome, TableBuilder& builder,
                             const TableWork& work, const QString& create);
    bool readFailed(DestinationLane& lane, TableOutcome& outcome, TableBuilder& builder);
    // What a table needs once its rows are in: its secondary keys, then the verify.
    enum class Settled { Done, Refused, Stopped };
    Settled settle(DestinationLane& lane, TableOutcome& outcome, const QString& target,
                   const TableWork& work, RowDigests* sent, StatementFailure& failure);
    void addForeignKeys();
    // The routines or events asked for; `write`: no refusal has ended the send.
    void sendObjects(bool events, bool write);
    // What a dry run lists of them: "procedure p", "event e".
    void planObjects();
    bool fail(DestinationLane& lane, TableOutcome& outcome, TableBuilder& builder,
              const StatementFailure& failure, bool show);
    // The destination sessions that write a large table at once, the lane's own among them;
    // opened on first use and kept for the rest of the send. Empty when they cannot be opened.
    std::vector<DatabaseSession*> writerSessions(DestinationLane& lane);
    // How many sessions write a table and how many tables are written at once: see WriterPolicy.
    WriterPolicy writerPolicy() const {
        return {options_.writers, setup_.destinationCores, options_.jobs};
    }
    // A refusal once the copy exists: a replaced table keeps its old contents, a new one what
    // was written, and is listed.
    bool refuse(DestinationLane& lane, TableOutcome& outcome, TableBuilder& builder,
                const StatementFailure& failure);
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
    ArrivalCheck arrival_;
    DestinationLane lane_;  // where the send writes one table after another
    // Tables written at once share these: the lists, the report's stop and foreign keys.
    std::mutex lists_;
    std::mutex shared_;
    std::atomic<bool> carryOn_{true};
};

}  // namespace tablemill
