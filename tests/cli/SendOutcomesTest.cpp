/*
 * Unit tests, run without a server, of the command line's send reporting. SendOutcomes turns
 * per-table notes into an exit status, report lines and JSON. SendProgress builds the live line
 * from tables that start, write rows and end, and hands each ended table's outcome to a callback.
 * SendQuestions answers the overwrite question from the command-line option, from the known
 * destination tables, or by asking.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "Console.h"
#include "ConsoleUserInterface.h"
#include "SendOutcomes.h"
#include "SendProgress.h"
#include "SendQuestions.h"
#include "Terminal.h"

using namespace tablemill;
using namespace tablemill::cli;

namespace {

// Builds a note for one table with the given result and whoever answered its overwrite question;
// the note's second member is set to false.
TableNote Note(const QString& table, TableResult result, AnsweredBy by = AnsweredBy::Nobody) {
    TableOutcome outcome;
    outcome.table = table;
    outcome.result = result;
    outcome.answeredBy = by;
    return {outcome, false};
}

}  // namespace

TEST(SendOutcomes, ExitsZeroOnlyWhenEveryTableWasDoneAsAskedAndNothingFailed) {
    // Each call builds a fresh SendOutcomes, so cases share no notes. `failed` stands for a
    // failure outside every table.
    const auto status = [](std::vector<TableNote> notes, bool failed = false) {
        SendOutcomes outcomes({Side::One, {}}, {Side::Two, {}});
        for (TableNote& note : notes) outcomes.add(std::move(note));
        return outcomes.exitStatus(failed);
    };
    // Copied, skipped by the option and skipped by a person all count as done as asked, so the
    // status is 0.
    EXPECT_EQ(
        status({Note("a", TableResult::Copied), Note("b", TableResult::Skipped, AnsweredBy::Option),
                Note("c", TableResult::Skipped, AnsweredBy::Person)}),
        0);
    // Kept because nobody could be asked, or a stop at the question: not done.
    EXPECT_EQ(status({Note("a", TableResult::Skipped, AnsweredBy::NoOneToAsk)}), 1);
    EXPECT_EQ(status({Note("a", TableResult::Skipped, AnsweredBy::Interrupted)}), 1);
    EXPECT_EQ(status({Note("a", TableResult::Failed)}), 1);
    EXPECT_EQ(status({Note("a", TableResult::NotSent)}), 1);
    // A failure outside every table (a session that could not be closed, say).
    EXPECT_EQ(status({Note("a", TableResult::Copied)}, true), 1);
    // A default ObjectOutcome added beside a copied table is enough to turn the status to 1.
    SendOutcomes withObject({Side::One, {}}, {Side::Two, {}});
    withObject.add(Note("a", TableResult::Copied));
    withObject.addObject({ObjectOutcome{}, false});
    EXPECT_EQ(withObject.exitStatus(false), 1);
}

TEST(SendOutcomes, TheSummaryTakesTheSendsOwnTime) {
    SendOutcomes outcomes({Side::One, {}}, {Side::Two, {}});
    outcomes.add(Note("a", TableResult::Failed));
    // 2500 ms reads as 2.5 s. The failed table contributes 0 rows and 0 B.
    outcomes.setSendMilliseconds(2500);
    EXPECT_TRUE(outcomes.summary().value(0).endsWith("(0 rows, 0 B in 2.5 s)"))
        << outcomes.summary().value(0).toStdString();
}

TEST(SendOutcomes, SyncsResumesAndLostConnectionsSayWhatHappenedInTheLineAndTheJson) {
    SendOutcomes outcomes({Side::One, {}}, {Side::Two, {}});
    TableNote synced = Note("orders", TableResult::Copied);
    synced.outcome.synced = true;
    // The four counts appear in the line in this order: 2 inserted, 7 updated, 11 deleted, 2983
    // unchanged.
    synced.outcome.changes = {2, 7, 11, 2983};
    synced.outcome.rows = 9;
    synced.outcome.reconnections = 1;
    synced.outcome.readTwice = true;
    // No bytes or time were set on the outcome, hence "0 B written in 0.0 s". The reconnection
    // count and readTwice add the two trailing clauses.
    EXPECT_EQ(outcomes.line(synced),
              "orders: synced with MySQL #2: 2 inserted, 7 updated, 11 deleted, 2983 unchanged "
              "(9 rows, 0 B written in 0.0 s), carried on after 1 lost connection (read in two "
              "moments: the rows after it from a new snapshot)");
    TableNote resumed = Note("big", TableResult::Copied);
    resumed.outcome.resumed = true;
    resumed.outcome.changes.unchanged = 500;
    EXPECT_TRUE(outcomes.line(resumed).endsWith(
        ", carrying on the copy an earlier send left (500 rows of it kept)"));
    TableNote kept = Note("big", TableResult::Failed);
    kept.outcome.keptCopy = true;
    kept.outcome.failure = {1406, "Data too long", Side::Two};
    EXPECT_TRUE(
        outcomes.line(kept).endsWith("for the next send of it to carry on (--fresh "
                                     "starts over)"));
    TableNote whole = Note("bare", TableResult::Copied);
    whole.outcome.wholeBecause = QStringLiteral("its columns differ from the destination's table");
    EXPECT_TRUE(outcomes.line(whole).endsWith(
        " (copied whole: its columns differ from the destination's table)"));
    // Added in this order, so the JSON's tables[0] to tables[3] are synced, resumed, kept and
    // whole.
    for (TableNote* note : {&synced, &resumed, &kept, &whole}) outcomes.add(*note);
    const QJsonArray tables = outcomes.json(1)["tables"].toArray();
    EXPECT_EQ(tables[0].toObject()["synced"].toObject()["updated"].toInt(), 7);
    EXPECT_EQ(tables[0].toObject()["reconnections"].toInt(), 1);
    EXPECT_TRUE(tables[0].toObject()["read_in_two_moments"].toBool());
    EXPECT_EQ(tables[1].toObject()["resumed_keeping_rows"].toInt(), 500);
    EXPECT_TRUE(tables[2].toObject()["copy_kept"].toBool());
    EXPECT_FALSE(tables[3].toObject()["copied_whole_because"].toString().isEmpty());
}

TEST(SendProgress, TheLiveLineShowsEveryRunningTableAndDropsFiguresBeforeNames) {
    Console console;
    std::vector<QString> ended;
    SendProgress::Hands hands{[](const SendFailure&) {},
                              [&](const TableOutcome& o) { ended.push_back(o.table); },
                              [](const ObjectOutcome&) {}, [](const Reconnection&) {}};
    SendProgress progress(console, false, hands);
    // Two tables running at once. Each shows as [index/total] and its name, followed by its rows
    // and bytes.
    progress.tableStarted({"orders", "orders", 2, 5});
    progress.tableStarted({"items", "items", 3, 5});
    // 4096 bytes read as 4.0 KiB.
    progress.rowsWritten("items", 1200, 4096);
    const QString wide = progress.text(200);
    EXPECT_TRUE(wide.startsWith("[2/5] orders  0 rows  0 B")) << wide.toStdString();
    EXPECT_TRUE(wide.contains("  |  [3/5] items  1200 rows  4.0 KiB")) << wide.toStdString();
    // Narrow: the figures go first, then the names are cut.
    EXPECT_EQ(progress.text(28), "[2/5] orders  |  [3/5] items");
    // At 20 columns the names are cut too, and the text fills the width exactly.
    EXPECT_EQ(DisplayWidth(progress.text(20)), 20);
    // A table that ended leaves the line; its outcome goes to its hand.
    TableOutcome outcome;
    outcome.table = "orders";
    // Ending a table hands its outcome to the second hand and takes the table off the line.
    progress.tableEnded(outcome);
    EXPECT_EQ(ended, std::vector<QString>({"orders"}));
    EXPECT_TRUE(progress.text(200).startsWith("[3/5] items  1200 rows"));
}

TEST(SendQuestions, TheDestinationsTablesAndTheOverwriteAnswerComeFromTheCommandLine) {
    Console console;
    Terminal terminal;
    ConsoleUserInterface ui(console, terminal, false);
    // The option answers yes, and the destination is known to hold Orders.
    SendQuestions yes(ui, console, Overwrite::Yes, {"Orders"});
    EXPECT_TRUE(yes.destinationHas("orders"));  // letter case aside, as the server may fold it
    EXPECT_FALSE(yes.destinationHas("order"));
    const OverwriteAnswer replace = yes.overwrite("orders");
    EXPECT_TRUE(replace.replace);
    EXPECT_EQ(replace.by, AnsweredBy::Option);
    SendQuestions no(ui, console, Overwrite::No, {});
    EXPECT_FALSE(no.overwrite("orders").replace);
    // Nobody to ask (no terminal here) and no answer given: kept, and said so.
    if (!ui.canAsk()) {
        // {} as the overwrite option means no answer came from the command line.
        const OverwriteAnswer unasked = SendQuestions(ui, console, {}, {}).overwrite("orders");
        EXPECT_FALSE(unasked.replace);
        EXPECT_EQ(unasked.by, AnsweredBy::NoOneToAsk);
    }
}
