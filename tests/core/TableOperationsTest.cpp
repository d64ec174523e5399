/*
 * Checks DeleteTables, RenameTable and SetAllSelected on the list shown for one of two sides. Each
 * test fills a TableList with Fill, runs one operation with profiles for both sides, and then
 * compares the list, the server's tables, the pointer history and the boxes ScriptedUser recorded.
 * Unreachable gives a profile whose connections fail. DeleteTablesOnEachSide runs each delete test
 * once per side, because each side reports its errors under its own location and step numbers.
 */
#include <gtest/gtest.h>

#include "ScriptedUser.h"
#include "TestServer.h"
#include "app/LocationTexts.h"
#include "tables/TableList.h"
#include "tables/TableOperations.h"

using namespace tablemill;
using namespace tablemill::test;

namespace tablemill {
// Lets gtest print a Side as #1 or #2 in failure messages.
void PrintTo(Side side, std::ostream* out) {
    *out << (side == Side::One ? "#1" : "#2");
}
}  // namespace tablemill

namespace {

// An operation that goes ahead shows the busy pointer once and then restores the default.
const std::vector<Pointer> kBusyThenDefault = {Pointer::Busy, Pointer::Default};

ConnectionProfile Unreachable() {
    ConnectionProfile p = ProfileFor(QStringLiteral("nowhere"));
    p.password = QStringLiteral("wrong");
    return p;
}

// Both sides on `db`, unless a test points one elsewhere.
FixedProfiles Profiles(const ScratchDatabase& db) {
    // Both sides use the same database, so a drop or rename shows in db whichever side runs it.
    return FixedProfiles(db.profile(), db.profile());
}

void Fill(TableList& list, const QStringList& names, const QList<int>& selected) {
    list.append(names);
    // An empty name list leaves the current index at -1, which is how the no-current-entry case is
    // built.
    if (!names.isEmpty()) list.setCurrentIndex(0);
    for (int i : selected) list.setSelected(i, true);
}

// Returns a sorted copy, for comparisons that should not depend on the order the server lists
// tables in.
QStringList Sorted(QStringList names) {
    names.sort();
    return names;
}

const QString& DeleteLocation(Side side) {
    // Delete errors are reported under a different location for each side.
    return side == Side::One ? location::kForm2Delete1 : location::kForm2Delete2;
}

class DeleteTablesOnEachSide : public ::testing::TestWithParam<Side> {};

}  // namespace

// Only the selected entries 1 and 3 are dropped, and the rest keep their order.
TEST_P(DeleteTablesOnEachSide, DropsTheSelectedTablesAndRemovesOnlyTheirEntries) {
    ScratchDatabase db;
    for (const char* t : {"t0", "t1", "t2", "t3", "t4"})
        db.exec(QStringLiteral("CREATE TABLE %1 (i INT)").arg(t));
    ScriptedUser user;
    TableList list;
    Fill(list, {"t0", "t1", "t2", "t3", "t4"}, {1, 3});
    DeleteTables(user, Profiles(db), list, GetParam());
    EXPECT_EQ(list.entries(), QStringList({"t0", "t2", "t4"}));
    EXPECT_EQ(Sorted(db.tables()), QStringList({"t0", "t2", "t4"}));
    EXPECT_EQ(user.pointerHistory(), kBusyThenDefault);
    EXPECT_TRUE(user.boxes().empty());
}

TEST_P(DeleteTablesOnEachSide, NamesHoldingBackquotesDropThatTableAndNoOther) {
    ScratchDatabase db;
    db.exec("CREATE TABLE `x``y` (i INT)");
    db.exec("CREATE TABLE `x` (i INT)");
    ScriptedUser user;
    TableList list;
    Fill(list, {"x`y", "x"}, {0});
    // x`y reaches the server as one name: only that table is dropped and x survives.
    DeleteTables(user, Profiles(db), list, GetParam());
    EXPECT_EQ(list.entries(), QStringList({"x"}));
    EXPECT_EQ(db.tables(), QStringList({"x"}));
}

TEST_P(DeleteTablesOnEachSide, WithoutCurrentEntryOnlyAsksForATable) {
    ScratchDatabase db;
    ScriptedUser user;
    user.expectMessage("Please select a table");
    TableList list;
    // An empty list has no current entry, so the only effect is the message and the pointer never
    // changes.
    DeleteTables(user, Profiles(db), list, GetParam());
    EXPECT_TRUE(user.pointerHistory().empty());
}

TEST_P(DeleteTablesOnEachSide, WithNothingSelectedConnectsNowhereAndOnlyFlashesThePointer) {
    ScratchDatabase db;
    db.exec("CREATE TABLE t (i INT)");
    ScriptedUser user;  // any connection attempt with these profiles would show error boxes
    TableList list;
    Fill(list, {"t"}, {});
    // Both profiles are unreachable, yet no error is expected: with no entry selected, no
    // connection is opened.
    DeleteTables(user, FixedProfiles(Unreachable(), Unreachable()), list, GetParam());
    EXPECT_EQ(list.entries(), QStringList({"t"}));
    EXPECT_EQ(db.tables(), QStringList({"t"}));
    EXPECT_EQ(user.pointerHistory(), kBusyThenDefault);
}

TEST_P(DeleteTablesOnEachSide, ATableTheServerDidNotDropKeepsItsEntryAndTheWalkGoesOn) {
    ScratchDatabase db;
    db.exec("CREATE TABLE t (i INT)");
    db.exec("CREATE TABLE u (i INT)");
    const Side side = GetParam();
    // ghost has no table, so its drop fails at the side's drop step, while t before it and u after
    // it are still dropped.
    const int dropStep = side == Side::One ? 118 : 112;
    ScriptedUser user;
    user.expectError(DeleteLocation(side), dropStep);
    TableList list;
    Fill(list, {"t", "ghost", "u"}, {0, 1, 2});
    DeleteTables(user, Profiles(db), list, side);
    // Only ghost keeps its entry, and the single box carries the server's Unknown table text.
    EXPECT_EQ(list.entries(), QStringList({"ghost"}));
    EXPECT_TRUE(db.tables().isEmpty());
    ASSERT_EQ(user.boxes().size(), 1u);
    EXPECT_TRUE(user.boxes()[0].text.startsWith("Unknown table"))
        << user.boxes()[0].text.toStdString();
    EXPECT_EQ(user.pointerHistory(), kBusyThenDefault);
}

TEST_P(DeleteTablesOnEachSide, AnUnreachableServerReportsOpenDropAndCloseAndKeepsTheEntry) {
    ScratchDatabase db;
    const Side side = GetParam();
    const QString& where = DeleteLocation(side);
    ScriptedUser user;
    // Opening, dropping and closing each report one error, at step numbers that differ by side.
    if (side == Side::One)
        user.expectError(where, 114).expectError(where, 118).expectError(where, 122);
    else
        user.expectError(where, 110).expectError(where, 112).expectError(where, 114);
    TableList list;
    Fill(list, {"t"}, {0});
    FixedProfiles profiles = Profiles(db);
    // Only the side under test points at the unreachable profile.
    profiles[side] = Unreachable();
    DeleteTables(user, profiles, list, side);
    EXPECT_EQ(list.entries(), QStringList({"t"}));
    EXPECT_EQ(user.pointerHistory(), kBusyThenDefault);
}

// The other side's profile is unreachable, so a clean drop shows that DeleteTables opens only its
// own side.
TEST_P(DeleteTablesOnEachSide, ReadsOnlyItsOwnSidesProfile) {
    ScratchDatabase db;
    db.exec("CREATE TABLE t (i INT)");
    const Side side = GetParam();
    FixedProfiles profiles(Unreachable(), Unreachable());
    profiles[side] = db.profile();
    ScriptedUser user;
    TableList list;
    Fill(list, {"t"}, {0});
    DeleteTables(user, profiles, list, side);
    EXPECT_TRUE(list.entries().isEmpty());
    EXPECT_TRUE(db.tables().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sides, DeleteTablesOnEachSide, ::testing::Values(Side::One, Side::Two),
                         [](const auto& param) {
                             return param.param == Side::One ? std::string("One")
                                                             : std::string("Two");
                         });

// The renamed entry leaves its place and is appended as z with its flag cleared.
TEST(RenameTable, MovesTheRenamedEntryToTheEndUnselected) {
    ScratchDatabase db;
    for (const char* t : {"a", "b", "c"}) db.exec(QStringLiteral("CREATE TABLE %1 (i INT)").arg(t));
    ScriptedUser user;
    user.expectInput("Enter new name of a:", "z");
    TableList list;
    Fill(list, {"a", "b", "c"}, {0});
    list.setSelected(2, false);
    RenameTable(user, Profiles(db), list, Side::Two);
    EXPECT_EQ(list.entries(), QStringList({"b", "c", "z"}));
    EXPECT_FALSE(list.isSelected(2));
    EXPECT_EQ(Sorted(db.tables()), QStringList({"b", "c", "z"}));
    // The input box is offered the old name as its default.
    EXPECT_EQ(user.inputDefaults(), QStringList({"a"}));
    EXPECT_EQ(user.pointerHistory(), kBusyThenDefault);
}

TEST(RenameTable, NamesHoldingBackquotesRenameExactlyThatTable) {
    ScratchDatabase db;
    db.exec("CREATE TABLE `p``q` (i INT)");
    ScriptedUser user;
    user.expectInput("Enter new name of p`q:", "r`s");
    TableList list;
    Fill(list, {"p`q"}, {0});
    RenameTable(user, Profiles(db), list, Side::One);
    EXPECT_EQ(list.entries(), QStringList({"r`s"}));
    EXPECT_EQ(db.tables(), QStringList({"r`s"}));
}

TEST(RenameTable, CancelOrAnEmptyNameChangesNothing) {
    ScratchDatabase db;
    db.exec("CREATE TABLE a (i INT)");
    ScriptedUser user;
    // An empty answer acts like a cancel: there is no connection and no pointer change, and a
    // stays selected.
    user.expectInput("Enter new name of a:", "");
    TableList list;
    Fill(list, {"a", "b"}, {0});
    RenameTable(user, Profiles(db), list, Side::One);
    EXPECT_EQ(list.entries(), QStringList({"a", "b"}));
    EXPECT_TRUE(list.isSelected(0));
    EXPECT_EQ(db.tables(), QStringList({"a"}));
    EXPECT_TRUE(user.pointerHistory().empty());
}

TEST(RenameTable, AsksForExactlyOneSelectedTableBeforeAnyInput) {
    ScratchDatabase db;
    const FixedProfiles profiles = Profiles(db);
    ScriptedUser user;
    // Three calls give three messages: the empty list asks for a table, while no selection and two
    // selections both ask for just one.
    user.expectMessage("Please select a table")
        .expectMessage("Please select just one table to rename")
        .expectMessage("Please select just one table to rename");
    TableList empty;
    RenameTable(user, profiles, empty, Side::One);
    TableList none;
    Fill(none, {"a", "b"}, {});
    RenameTable(user, profiles, none, Side::One);
    TableList two;
    Fill(two, {"a", "b", "c"}, {0, 2});
    RenameTable(user, profiles, two, Side::Two);
    EXPECT_TRUE(user.pointerHistory().empty());
}

TEST(RenameTable, ARefusedRenameLeavesTheListAsItWas) {
    ScratchDatabase db;
    db.exec("CREATE TABLE a (i INT)");
    db.exec("CREATE TABLE b (i INT)");
    ScriptedUser user;
    // Renaming to an existing name and renaming to the same name both fail at the same step,
    // leaving the list, the selection and the tables as they were.
    user.expectInput("Enter new name of a:", "b").expectError(location::kForm2Rename1, 128);
    user.expectInput("Enter new name of a:", "a").expectError(location::kForm2Rename1, 128);
    TableList list;
    Fill(list, {"a", "b"}, {0});
    RenameTable(user, Profiles(db), list, Side::One);
    RenameTable(user, Profiles(db), list, Side::One);  // confirming the old name unchanged
    EXPECT_EQ(list.entries(), QStringList({"a", "b"}));
    EXPECT_TRUE(list.isSelected(0));
    EXPECT_EQ(Sorted(db.tables()), QStringList({"a", "b"}));
    const std::vector<Pointer> twice = {Pointer::Busy, Pointer::Default, Pointer::Busy,
                                        Pointer::Default};
    // Each attempt shows busy and then default, so two attempts give four entries.
    EXPECT_EQ(user.pointerHistory(), twice);
}

TEST(RenameTable, AnUnreachableServerReportsEachStepAndKeepsTheList) {
    ScratchDatabase db;
    ScriptedUser user;
    const QString& where = location::kForm2Rename2;
    user.expectInput("Enter new name of a:", "z");
    // With side Two unreachable, three steps report errors and the entry keeps its old name.
    user.expectError(where, 126).expectError(where, 128).expectError(where, 130);
    TableList list;
    Fill(list, {"a"}, {0});
    FixedProfiles profiles = Profiles(db);
    profiles[Side::Two] = Unreachable();
    RenameTable(user, profiles, list, Side::Two);
    EXPECT_EQ(list.entries(), QStringList({"a"}));
    EXPECT_EQ(user.pointerHistory(), kBusyThenDefault);
}

// Only the list passed in changes. The other list keeps its flags, and the entries themselves are
// untouched.
TEST(SetAllSelected, SetsEveryFlagOfItsOwnListOnly) {
    ScriptedUser user;
    TableList one;
    TableList two;
    Fill(one, {"a", "b", "c"}, {1});
    Fill(two, {"x", "y"}, {0});
    SetAllSelected(user, one, Side::One, true);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(one.isSelected(i));
    EXPECT_TRUE(two.isSelected(0));
    EXPECT_FALSE(two.isSelected(1));
    SetAllSelected(user, one, Side::One, false);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(one.isSelected(i));
    EXPECT_EQ(one.entries(), QStringList({"a", "b", "c"}));

    TableList empty;
    // An empty list is accepted and stays empty.
    SetAllSelected(user, empty, Side::Two, true);
    EXPECT_EQ(empty.count(), 0);
}
