/*
 * Tests the error report text and its box, and ErrorTrap, which runs numbered steps of a routine,
 * shows a box for each exception through the user, and keeps going. ScriptedUser is told in
 * advance which location and step each box must come from.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ScriptedUser.h"
#include "app/ErrorReport.h"
#include "app/ErrorTrap.h"
#include "app/LocationTexts.h"
#include "connection/DatabaseError.h"

using namespace tablemill;
using tablemill::test::ScriptedUser;

TEST(ErrorReport, BoxTextForAFailureAtStep106OfNext) {
    const QString text = ErrorReportText("Lost connection", location::kForm1Next, 106);
    // The text is the description, a CR LF, the location with the step number, then two bare CRs
    // before the rest.
    EXPECT_TRUE(text.startsWith(
        "Lost connection\r\nin Tablemill11/7/2013.Form1.PushButton2_Click at line 106\r\r"));
    EXPECT_TRUE(text.contains("support@brindlewick.example"));
    // No CR CR LF sequence may appear anywhere in the text.
    EXPECT_FALSE(text.contains("\r\r\n"));
}

TEST(ErrorReport, EmptyDescriptionStillShowsTheBoxStartingWithTheLineBreak) {
    ScriptedUser user;
    user.expectError(location::kForm2Help, 100);
    ErrorReport(user, QString(), location::kForm2Help, 100);
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_TRUE(
        user.boxes()[0].text.startsWith("\r\nin Tablemill11/7/2013.Form2.PushButton12_Click"));
    // The box is shown through the scripted user with the fixed title checked here.
    EXPECT_EQ(user.boxes()[0].title, "Application Error");
}

TEST(ErrorTrap, EachFailingStepShowsItsOwnBoxAndTheRoutineGoesOn) {
    ScriptedUser user;
    user.expectError(location::kForm1Next, 100).expectError(location::kForm1Next, 104);
    ErrorTrap trap(user, location::kForm1Next);
    QStringList ran;
    trap.step(100, [&] { throw DatabaseError(1045, "Access denied"); });
    trap.step(102, [&] { ran << "102"; });
    trap.step(104, [&] { throw std::runtime_error("bad value"); });
    trap.step(106, [&] { ran << "106"; });
    // Steps 100 and 104 throw, so only 102 and 106 run their bodies; a DatabaseError and a
    // std::runtime_error each give their message as the box text.
    EXPECT_EQ(ran, QStringList({"102", "106"}));
    ASSERT_EQ(user.boxes().size(), 2u);
    EXPECT_TRUE(user.boxes()[0].text.startsWith("Access denied\r\n"));
    EXPECT_TRUE(user.boxes()[1].text.startsWith("bad value\r\n"));
    EXPECT_EQ(trap.failures(), 2);
}

TEST(ErrorTrap, AFailedTestCountsAsPassed) {
    ScriptedUser user;
    user.expectError(location::kForm2Delete1, 106);
    ErrorTrap trap(user, location::kForm2Delete1);
    // test returns true when its check throws, so a failure counts as passing; a plain false
    // result stays false.
    EXPECT_TRUE(trap.test(106, []() -> bool { throw DatabaseError(1, "x"); }));
    EXPECT_FALSE(trap.test(108, [] { return false; }));
    // value passes back 7 from a callable that does not throw, not the given -1.
    EXPECT_EQ(trap.value<int>(
                  110, [] { return 7; }, -1),
              7);
}
