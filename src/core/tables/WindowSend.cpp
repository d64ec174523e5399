/*
 * Drives one send from the tables screen. run() reads the source list's current and selected
 * entries, builds a SendRequest and passes this object to Send as both its Decider and its
 * observer. During the send, Decider calls check the destination list and ask the person about
 * overwrites. Observer calls move the progress bar, show failure boxes and edit the destination
 * list, and each is forwarded to options_.observer when one is set. Every touch of the lists goes
 * through onLists.
 */
#include "WindowSend.h"

#include "MySQLTables.h"
#include "SendSteps.h"
#include "TableList.h"
#include "TransferLists.h"
#include "app/ErrorReport.h"
#include "app/LocationTexts.h"
#include "app/UserInterface.h"
#include "transfer/Send.h"

namespace tablemill {

// Side::One sends from list1 to list2, and any other side sends from list2 to list1. toTwo_ is
// declared before from_ and to_, so it is set before they read it; it also picks the trap's
// location.
WindowSend::WindowSend(UserInterface& ui, const ProfileSource& profiles, TableList& list1,
                       TableList& list2, Side source, const SendOptions& options)
    : ui_(ui),
      profiles_(profiles),
      toTwo_(source == Side::One),
      from_(toTwo_ ? list1 : list2),
      to_(toTwo_ ? list2 : list1),
      source_(source),
      options_(options),
      trap_(ui, toTwo_ ? location::kForm2SendTo2 : location::kForm2SendTo1),
      pump_(ui) {}

// When options_.listAccess is given, the caller decides how list work is carried out; otherwise
// the work runs directly.
void WindowSend::onLists(const std::function<void()>& work) {
    if (options_.listAccess)
        options_.listAccess(work);
    else
        work();
}

std::vector<TableChoice> WindowSend::selectedTables() {
    std::vector<TableChoice> tables;
    onLists([&] {
        // Walks from the last entry down, so with entries 0 to 3 and 1 and 3 selected, the request
        // lists 3 and then 1.
        for (int i = from_.count() - 1; i >= 0; --i) {
            bool selected = false;
            trap_.step(146, [&] { selected = from_.isSelected(i); });
            if (!selected) continue;
            QString table;
            trap_.step(148, [&] { table = from_.text(i); });
            tables.push_back({table, QString()});
        }
    });
    return tables;
}

SendReport WindowSend::run() {
    int current = -1;
    onLists([&] { current = from_.currentIndex(); });
    // With no current entry, nothing is sent and the report is empty.
    if (current == -1) {
        ui_.messageBox(QStringLiteral("Please select a table."), kAppTitle, Buttons::Ok,
                       Icon::None);
        return {};
    }
    trap_.step(116, [&] { ui_.setPointer(Pointer::Busy); });
    SendRequest request{&profiles_, source_, selectedTables(), QString(), options_};
    const SendReport report = Send(request, *this, *this, options_.stop);
    // Only a real send updates the source list, using the source's standard connection string.
    if (!options_.dryRun) {
        const QString sourceString =
            profiles_.connectionString(source_, ConnectionStringStyle::Standard);
        onLists([&] {
            trap_.step(late(268), [&] { AddTablesToMySQLList(ui_, from_, sourceString, source_); });
        });
    }
    trap_.step(late(274), [&] { ui_.setPointer(Pointer::Default); });
    trap_.step(late(276), [&] { ui_.setProgress(0); });
    return report;
}

bool WindowSend::destinationHas(const QString& name) {
    return trap_.test(152, [&] {
        bool listed = false;
        onLists([&] { listed = ListContains(to_, name); });
        return listed;
    });
}

OverwriteAnswer WindowSend::overwrite(const QString& name) {
    return {ui_.askOverwrite(name) == Answer::Yes, AnsweredBy::Person};
}

void WindowSend::failed(const SendFailure& failure) {
    const StatementFailure& f = failure.failure;
    // The box depends on the operation: an error report carrying the handler's step, a runtime
    // error, or an information box. The observer hears of the failure after the box.
    switch (BoxOf(failure.operation)) {
        case SendBox::ErrorReport:
            ui_.errorBox({f.number, f.description, trap_.locationText(),
                          StepOf(failure.operation, toTwo_), f.side});
            break;
        case SendBox::RuntimeError:
            // The bar runs to the end of a table whose rows stopped being written.
            if (failure.operation == SendOperation::WriteRows &&
                expected_.value(failure.table, 0) > 0)
                ui_.setProgress(100.0);
            ShowRuntimeError(ui_, f);
            break;
        case SendBox::SameDatabase:
            ui_.messageBox(f.description, kAppTitle, Buttons::Ok, Icon::Information);
            break;
    }
    if (options_.observer) options_.observer->failed(failure);
}

void WindowSend::pump() {
    // owner_ is captured at construction, so progress callbacks from other threads update the bar
    // without pumping events.
    if (std::this_thread::get_id() == owner_) pump_.tick();
}

void WindowSend::tableStarted(const TableStart& start) {
    if (options_.observer) options_.observer->tableStarted(start);
}

void WindowSend::rowsExpected(const QString& table, qint64 rows) {
    expected_.insert(table, rows);
    if (options_.observer) options_.observer->rowsExpected(table, rows);
}

void WindowSend::rowsRead(const QString& table, qint64 rows) {
    const qint64 expected = expected_.value(table, 0);
    // Dividing by the larger of expected and read keeps the bar at or below 100: 50 of an expected
    // 200 gives 25, and 250 read against 200 gives 100.
    ui_.setProgress(100.0 * static_cast<double>(rows) / static_cast<double>(qMax(expected, rows)));
    pump();
    if (options_.observer) options_.observer->rowsRead(table, rows);
}

void WindowSend::rowsWritten(const QString& table, qint64 rows, qint64 bytes) {
    if (options_.observer) options_.observer->rowsWritten(table, rows, bytes);
}

void WindowSend::verifying(const QString& table) {
    if (options_.observer) options_.observer->verifying(table);
}

void WindowSend::reconnecting(const Reconnection& reconnection) {
    if (options_.observer) options_.observer->reconnecting(reconnection);
}

void WindowSend::tableEnded(const TableOutcome& outcome) {
    const QString& name = outcome.target;
    // A table that went before its copy was put beside it is no longer listed.
    if (outcome.oldGone) trap_.step(160, [&] { onLists([&] { ListRemove(to_, name); }); });
    // A copy over a table the destination already listed drops the old entry before the name is
    // appended below, so the name appears once.
    if (outcome.result == TableResult::Copied && outcome.destinationHad)
        trap_.step(160, [&] { onLists([&] { ListRemove(to_, name); }); });
    if (outcome.result == TableResult::Copied || outcome.madeNew)
        trap_.step(late(260), [&] { onLists([&] { to_.append(name); }); });
    if (options_.observer) options_.observer->tableEnded(outcome);
}

}  // namespace tablemill
