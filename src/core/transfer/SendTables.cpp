#include "SendTables.h"

#include <QElapsedTimer>

#include "ExecuteSQL.h"
#include "RowCopy.h"
#include "SchemaCopy.h"
#include "SqlText.h"
#include "TableBuilder.h"
#include "TransferLists.h"
#include "TransferSetup.h"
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

bool StopRequested(const SendOptions& options) {
    return options.stop && options.stop->load(std::memory_order_relaxed);
}

// The selected entries, in the order a send copies them: from the last entry to the first.
std::vector<int> SelectedIndexes(ErrorTrap& trap, const TableList& from) {
    std::vector<int> indexes;
    for (int i = from.count() - 1; i >= 0; --i) {
        bool selected = false;
        trap.step(146, [&] { selected = from.isSelected(i); });
        if (selected) indexes.push_back(i);
    }
    return indexes;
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
          trap_(ui, toTwo_ ? location::kForm2SendTo2 : location::kForm2SendTo1) {}

    SendReport run();

  private:
    // "Send Table(s) to MySQL #2" numbers its steps two higher from 250 on.
    int late(int step) const { return toTwo_ ? step + 2 : step; }
    void open();
    // Copies one table; false once nothing more may be written in this send.
    bool copy(TableOutcome& outcome, int index, int count);
    bool fail(TableOutcome& outcome, TableBuilder& builder, const StatementFailure& failure,
              bool show);
    // The destination sessions that write a large table at once, the send's own among them;
    // opened on first use and kept for the rest of the send. Empty when they cannot be opened.
    std::vector<DatabaseSession*> writerSessions();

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
    SendReport report_;
    std::vector<std::unique_ptr<DatabaseSession>> extraWriters_;
    bool writersOpened_ = false;
};

std::vector<DatabaseSession*> Send::writerSessions() {
    const int wanted =
        options_.writers > 0 ? options_.writers : qBound(1, setup_.destinationCores, 4);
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
        trap_.step(
            130, [&] { setup_ = PrepareTransfer(sourceSession_, destinationSession_, kTimeout); });
    }
}

SendReport Send::run() {
    if (from_.currentIndex() == -1) {
        ui_.messageBox(QStringLiteral("Please select a table."), kAppTitle, Buttons::Ok,
                       Icon::None);
        return report_;
    }
    open();
    const std::vector<int> selected = SelectedIndexes(trap_, from_);
    const int count = static_cast<int>(selected.size());
    // Once a statement has been refused nothing more is written, so later tables are neither
    // asked about nor replaced: a confirmed overwrite never loses a table without its copy.
    bool carryOn = true;
    for (int k = 0; k < count; ++k) {
        TableOutcome outcome;
        trap_.step(148, [&] { outcome.table = from_.text(selected[static_cast<size_t>(k)]); });
        if (carryOn && StopRequested(options_)) report_.interrupted = true;
        if (carryOn && !report_.interrupted) carryOn = copy(outcome, k + 1, count);
        report_.tables.push_back(outcome);
        if (options_.observer) options_.observer->tableFinished(outcome);
    }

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

    ColumnDescription description;
    ReadColumnDescription(trap_, ui_, sourceSession_, table, description);
    const auto createStatement = [&](const QString& name) {
        return BuildCreateStatement(name, description, &setup_.defaults);
    };
    StatementFailure failure;
    if (!TryExecute(destinationSession_,
                    QByteArrayView(createStatement(builder.workingName()).toUtf8()), failure)) {
        // The table does not exist, so its name is not listed.
        ShowRuntimeError(ui_, failure);
        outcome.result = TableResult::Failed;
        outcome.failure = failure;
        return false;
    }

    RowCopySettings rows;
    rows.backslashEscapes = setup_.backslashEscapes;
    rows.transactional = setup_.newTablesTransactional;
    rows.castAsDouble = setup_.castAsDouble;
    rows.limits = setup_.limits;
    rows.observer = options_.observer;
    rows.stop = options_.stop;
    rows.tableIndex = index;
    rows.tableCount = count;
    rows.writers = options_.writers > 0 ? options_.writers : qBound(1, setup_.destinationCores, 4);
    rows.writerSessions = [this] { return writerSessions(); };
    RowCopyResult copied = CopyRows(trap_, ui_, sourceSession_, destinationSession_, table,
                                    builder.workingName(), description, rows);
    if (copied.end == RowCopyResult::End::RefusedInParallel) {
        // Write the table again through one session, so that exactly the rows before the
        // refused one stay, as one statement per row would leave them.
        const QString working = QuoteIdentifier(builder.workingName());
        if (!TryExecute(destinationSession_, QByteArrayView(("DROP TABLE " + working).toUtf8()),
                        failure) ||
            !TryExecute(destinationSession_,
                        QByteArrayView(createStatement(builder.workingName()).toUtf8()), failure)) {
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
            // Interrupted: what this send began of the table goes, the old table stays.
            builder.discard();
            report_.interrupted = true;
            outcome.result = TableResult::NotSent;
            outcome.rows = 0;
            outcome.bytes = 0;
            return false;
        case RowCopyResult::End::Refused:
            if (builder.replacing()) return fail(outcome, builder, copied.failure, true);
            // The rows before the refused one stay, as one statement per row would leave them.
            ShowRuntimeError(ui_, copied.failure);
            trap_.step(late(260), [&] { to_.append(table); });
            outcome.result = TableResult::Failed;
            outcome.failure = copied.failure;
            return false;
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
    if (builder.replacing() && !TryRun(failure, [&] { builder.complete(createStatement); })) {
        return fail(outcome, builder, failure, true);
    }
    if (overwrite) trap_.step(160, [&] { ListRemove(to_, table); });
    trap_.step(late(260), [&] { to_.append(table); });
    outcome.result = TableResult::Copied;
    outcome.replaced = overwrite;
    outcome.milliseconds = clock.elapsed();
    return true;
}

}  // namespace

SendReport SendTables(UserInterface& ui, const ProfileSource& profiles, TableList& list1,
                      TableList& list2, Side source, const SendOptions& options) {
    Send send(ui, profiles, list1, list2, source, options);
    return send.run();
}

}  // namespace tablemill
