#include <gtest/gtest.h>

#include "SendOutcomes.h"

using namespace tablemill;
using namespace tablemill::cli;

namespace {

TableNote Note(const QString& table, TableResult result, AnsweredBy by = AnsweredBy::Nobody) {
    TableOutcome outcome;
    outcome.table = table;
    outcome.result = result;
    outcome.answeredBy = by;
    return {outcome, false};
}

}  // namespace

TEST(SendOutcomes, ExitsZeroOnlyWhenEveryTableWasDoneAsAskedAndNothingFailed) {
    const auto status = [](std::vector<TableNote> notes, bool failed = false) {
        SendOutcomes outcomes({Side::One, {}}, {Side::Two, {}});
        for (TableNote& note : notes) outcomes.add(std::move(note));
        return outcomes.exitStatus(failed);
    };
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
    SendOutcomes withObject({Side::One, {}}, {Side::Two, {}});
    withObject.add(Note("a", TableResult::Copied));
    withObject.addObject({ObjectOutcome{}, false});
    EXPECT_EQ(withObject.exitStatus(false), 1);
}

TEST(SendOutcomes, TheSummaryTakesTheSendsOwnTime) {
    SendOutcomes outcomes({Side::One, {}}, {Side::Two, {}});
    outcomes.add(Note("a", TableResult::Failed));
    outcomes.setSendMilliseconds(2500);
    EXPECT_TRUE(outcomes.summary().value(0).endsWith("(0 rows, 0 B in 2.5 s)"))
        << outcomes.summary().value(0).toStdString();
}
