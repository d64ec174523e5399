/*
 * Checks TableList, which holds names with one selected flag each, a current index and a
 * case-insensitive name lookup. The current index and the flags change independently, flags move
 * with their entries, and a bad index throws std::out_of_range.
 */
#include <gtest/gtest.h>

#include "tables/TableList.h"

using tablemill::TableList;

TEST(TableList, CurrentIndexAndSelectedFlagsAreIndependent) {
    TableList list;
    EXPECT_EQ(list.currentIndex(), -1);
    list.append(QStringList{"a", "b", "c"});
    list.setCurrentIndex(0);
    EXPECT_EQ(list.currentIndex(), 0);
    EXPECT_FALSE(list.isSelected(0));
    list.setSelected(2, true);
    EXPECT_EQ(list.currentIndex(), 0);
    EXPECT_TRUE(list.isSelected(2));
    EXPECT_FALSE(list.isSelected(1));
}

TEST(TableList, RemovingAnEntryKeepsTheOtherEntriesAndFlags) {
    TableList list;
    list.append(QStringList{"a", "b", "c", "d", "e"});
    list.setSelected(1, true);
    list.setSelected(3, true);
    // Removing index 3 first keeps index 1 pointing at b. Both selected entries go, so no flag
    // stays set.
    list.removeAt(3);
    list.removeAt(1);
    EXPECT_EQ(list.entries(), QStringList({"a", "c", "e"}));
    for (int i = 0; i < list.count(); ++i) EXPECT_FALSE(list.isSelected(i));
    list.setSelected(1, true);
    // c's flag moves with it from index 1 to index 0.
    list.removeAt(0);
    EXPECT_TRUE(list.isSelected(0));
    EXPECT_EQ(list.text(0), "c");

    // The name look-up follows every edit: appends, removals, a clear.
    EXPECT_TRUE(list.containsIgnoringCase("C"));
    list.append("Orders");
    EXPECT_TRUE(list.containsIgnoringCase("orders"));
    list.removeAt(0);
    EXPECT_FALSE(list.containsIgnoringCase("c"));
    list.clear();
    EXPECT_FALSE(list.containsIgnoringCase("orders"));
}

// After clear the current index is back to -1, and a later append starts unselected.
TEST(TableList, ClearDropsEntriesFlagsAndTheCurrentEntry) {
    TableList list;
    list.append(QStringList{"x", "y"});
    list.setSelected(1, true);
    list.setCurrentIndex(1);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.currentIndex(), -1);
    list.append("z");
    EXPECT_FALSE(list.isSelected(0));
}

// A negative index and a past-the-end index both throw, even on an empty list.
TEST(TableList, AnInvalidIndexIsAnErrorNotACrash) {
    TableList list;
    EXPECT_THROW(list.text(0), std::out_of_range);
    EXPECT_THROW(list.setCurrentIndex(0), std::out_of_range);
    EXPECT_THROW(list.removeAt(-1), std::out_of_range);
}
