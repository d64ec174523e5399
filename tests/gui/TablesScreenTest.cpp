/*
 * Tests the tables screen that Next opens from the login. It covers each list's controls,
 * deleting, renaming and selecting, Back and Next, Help and closing. It also covers sending tables
 * between the two databases, with the progress bar, the stop action and the send choices. The
 * TablesScreen fixture creates two named scratch databases, fills them, enters both profiles and
 * clicks Next. Tests then click buttons and entries and compare each list with the tables the
 * database really holds. The scripted user answers the input, overwrite and error boxes queued
 * before each click.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "GuiFixture.h"
#include "TestServer.h"
#include "app/LocationTexts.h"
#include "app/Twips.h"
#include "connection/Form1.h"
#include "tables/Form2.h"
#include "tables/SendChoices.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// Wraps the name in backquotes and doubles any backquote inside it, so "a`b" becomes `a``b` and
// the table gets exactly that name; the parameter is taken by value so replace works on a copy.
QString CreateTable(QString name) {
    return QStringLiteral("CREATE TABLE `%1` (i INT)").arg(name.replace("`", "``"));
}

// Two databases with the given tables, both profiles entered, "Next >" clicked.
class TablesScreen : public ::testing::Test {
  protected:
    // Creates the given tables on each side, logs in with both profiles and clicks Next, then
    // hands back the tables screen after checking that it is visible.
    Form2& open(const QStringList& tablesOne, const QStringList& tablesTwo) {
        for (const QString& t : tablesOne) one.exec(CreateTable(t));
        for (const QString& t : tablesTwo) two.exec(CreateTable(t));
        world.loginAndNext(one.profile(), two.profile());
        Form2& tables = world.windows().form2();
        EXPECT_TRUE(tables.isVisible());
        return tables;
    }

    // One flag per entry, in list order, true where the entry is selected.
    static QList<bool> Flags(TableList& list) {
        QList<bool> flags;
        for (int i = 0; i < list.count(); ++i) flags.append(list.isSelected(i));
        return flags;
    }

    // Each side gets its own named scratch database, and each profile points at its own.
    ScratchDatabase one{QStringLiteral("one")};
    ScratchDatabase two{QStringLiteral("two")};
    GuiWorld world;
};

}  // namespace

TEST_F(TablesScreen, ControlsUnderTheirNamesAndTheWindowEndsBelowItsLastRowOfButtons) {
    Form2& tables = open({}, {});
    const char* captions[][2] = {{"PushButton1", "Select All"},
                                 {"PushButton2", "Deselect All"},
                                 {"PushButton3", "Send Table(s) to MySQL #2"},
                                 {"PushButton4", "Delete Table(s)"},
                                 {"PushButton5", "Rename Table"},
                                 {"PushButton6", "Select All"},
                                 {"PushButton7", "Deselect All"},
                                 {"PushButton8", "Send Table(s) to MySQL #1"},
                                 {"PushButton9", "Delete Table(s)"},
                                 {"PushButton10", "Rename Table"},
                                 {"PushButton11", "< Back"},
                                 {"PushButton12", "Help"}};
    for (const auto& [name, caption] : captions) {
        auto* button = Find<QPushButton>(tables, name);
        EXPECT_EQ(button->text(), caption);
        // The caption fits between the button's edges.
        EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 8)
            << name;
    }
    EXPECT_EQ(Find<QGroupBox>(tables, "Frame1")->title(), "MySQL #1 Tables");
    EXPECT_EQ(Find<QGroupBox>(tables, "fraTables")->title(), "MySQL #2 Tables");
    EXPECT_EQ(Find(tables, "List2")->parentWidget()->objectName(), "fraTables");
    EXPECT_EQ(Find<QListView>(tables, "List1")->selectionMode(), QAbstractItemView::MultiSelection);
    auto* progress = Find<QProgressBar>(tables, "ProgressBar1");
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), 100);
    EXPECT_EQ(progress->value(), 0);
    EXPECT_EQ(tables.windowTitle(), "Tablemill");
    EXPECT_FALSE(tables.windowIcon().isNull());

    // Outer height: bottom of "< Back" (4980 + 405) plus 580 twips; everything inside it.
    EXPECT_EQ(tables.frameGeometry().height(), TwipsToPixelsY(4980 + 405 + 580));
    QWidget* back = Find(tables, "PushButton11");
    EXPECT_EQ(back->geometry(), QRect(TwipsToPixelsX(120), TwipsToPixelsY(4980),
                                      TwipsToPixelsX(3840), TwipsToPixelsY(405)));
    // Only the window's direct children are checked, since widgets inside frames are placed
    // relative to their frame.
    for (QWidget* child : tables.findChildren<QWidget*>()) {
        if (child->parentWidget() != &tables) continue;
        EXPECT_TRUE(tables.rect().contains(child->geometry())) << child->objectName().toStdString();
    }
}

TEST_F(TablesScreen, DeletingEntriesOneAndThreeOfFiveDropsThemAndKeepsTheOthersInOrder) {
    Form2& tables = open({"t0", "t1", "t2", "t3", "t4"}, {"t1"});
    // In the multi-selection list, the second click adds entry 3 without clearing entry 1.
    ClickEntry(tables, "List1", 1);
    ClickEntry(tables, "List1", 3);
    EXPECT_EQ(Flags(tables.list(Side::One)), QList<bool>({false, true, false, true, false}));
    // Delete on side one drops t1 and t3 from both the list and the database.
    Click(tables, "PushButton4");
    EXPECT_EQ(tables.list(Side::One).entries(), QStringList({"t0", "t2", "t4"}));
    EXPECT_EQ(one.tables(), QStringList({"t0", "t2", "t4"}));
    // The other side is left alone.
    EXPECT_EQ(tables.list(Side::Two).entries(), QStringList({"t1"}));
    EXPECT_EQ(two.tables(), QStringList({"t1"}));
    EXPECT_EQ(world.user.pointerHistory().back(), Pointer::Default);
}

TEST_F(TablesScreen, EachSideDropsWithItsOwnHandlerAndAFailedDropKeepsItsEntry) {
    Form2& tables = open({"gone", "a`b"}, {"gone", "kept"});
    // Dropped behind the window's back: the listed tables no longer exist.
    one.exec("DROP TABLE gone");
    two.exec("DROP TABLE gone");
    ClickEntry(tables, "List1", 0);
    ClickEntry(tables, "List1", 1);
    // Side one reports under its own location with code 118: the drop of "gone" fails and its
    // entry stays, while "a`b" is dropped.
    world.user.expectError(location::kForm2Delete1, 118);
    Click(tables, "PushButton4");
    EXPECT_EQ(tables.list(Side::One).entries(), QStringList({"gone"}));
    EXPECT_TRUE(one.tables().isEmpty());  // a name with a backquote is dropped all the same

    ClickEntry(tables, "List2", 0);
    // Side two reports under a different location and code, and its failed entry stays too; "kept"
    // was never selected, so it is untouched.
    world.user.expectError(location::kForm2Delete2, 112);
    Click(tables, "PushButton9");
    EXPECT_EQ(tables.list(Side::Two).entries(), QStringList({"gone", "kept"}));
    EXPECT_EQ(two.tables(), QStringList({"kept"}));
    ASSERT_FALSE(world.user.boxes().empty());
    EXPECT_TRUE(world.user.boxes().back().text.startsWith("Unknown table"));
}

TEST_F(TablesScreen, RenamingTheFirstOfThreeMovesItToTheEndUnselected) {
    Form2& tables = open({"a", "b", "c"}, {});
    ClickEntry(tables, "List1", 0);
    // The prompt names the table, and the old name is offered as the default answer.
    world.user.expectInput("Enter new name of a:", "z");
    Click(tables, "PushButton5");
    EXPECT_EQ(world.user.inputDefaults(), QStringList({"a"}));
    // The renamed entry moves to the end of the list, and nothing stays selected.
    EXPECT_EQ(tables.list(Side::One).entries(), QStringList({"b", "c", "z"}));
    EXPECT_EQ(Flags(tables.list(Side::One)), QList<bool>({false, false, false}));
    EXPECT_EQ(one.tables(), QStringList({"b", "c", "z"}));
}

TEST_F(TablesScreen, CancellingTheNameChangesNothingAndTwoSelectedAskForOne) {
    Form2& tables = open({}, {"a", "b", "c"});
    ClickEntry(tables, "List2", 1);
    const size_t pointersBefore = world.user.pointerHistory().size();
    // An empty answer counts as cancelling: no busy pointer is shown and nothing changes.
    world.user.expectInput("Enter new name of b:", "");
    Click(tables, "PushButton10");
    EXPECT_EQ(tables.list(Side::Two).entries(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(world.user.pointerHistory().size(), pointersBefore);

    // Entry 1 is still selected from before, so this click makes two selections.
    ClickEntry(tables, "List2", 2);
    world.user.expectMessage("Please select just one table to rename");
    Click(tables, "PushButton10");
    EXPECT_EQ(two.tables(), QStringList({"a", "b", "c"}));

    // A refused rename leaves the entry where it was (the box still tells why).
    Click(tables, "PushButton7");
    ClickEntry(tables, "List2", 0);
    // Renaming a to the existing b fails with code 128, and a keeps its place.
    world.user.expectInput("Enter new name of a:", "b");
    world.user.expectError(location::kForm2Rename2, 128);
    Click(tables, "PushButton10");
    EXPECT_EQ(tables.list(Side::Two).entries(), QStringList({"a", "b", "c"}));
}

TEST_F(TablesScreen, SelectAllAndDeselectAllTouchOnlyTheirOwnSide) {
    Form2& tables = open({"a", "b", "c"}, {"x", "y"});
    ClickEntry(tables, "List2", 1);
    // Select All on side one leaves side two's single selection as it was.
    Click(tables, "PushButton1");
    EXPECT_EQ(Flags(tables.list(Side::One)), QList<bool>({true, true, true}));
    EXPECT_EQ(Flags(tables.list(Side::Two)), QList<bool>({false, true}));
    Click(tables, "PushButton2");
    EXPECT_EQ(Flags(tables.list(Side::One)), QList<bool>({false, false, false}));
    Click(tables, "PushButton6");
    EXPECT_EQ(Flags(tables.list(Side::Two)), QList<bool>({true, true}));
    Click(tables, "PushButton7");
    EXPECT_EQ(Flags(tables.list(Side::Two)), QList<bool>({false, false}));
    EXPECT_EQ(tables.list(Side::One).entries(), QStringList({"a", "b", "c"}));
    EXPECT_TRUE(world.user.boxes().empty());
}

TEST_F(TablesScreen, BackThenNextRefillsBothListsFromTheProfilesAsTheyNowStand) {
    Form2& tables = open({"a", "b"}, {"x"});
    ClickEntry(tables, "List1", 1);
    // Back hides the tables screen but keeps its list and selection until the next Next.
    Click(tables, "PushButton11");
    Form1& login = world.windows().form1();
    EXPECT_TRUE(login.isVisible());
    EXPECT_FALSE(tables.isVisible());
    EXPECT_EQ(tables.list(Side::One).entries(), QStringList({"a", "b"}));
    EXPECT_TRUE(tables.list(Side::One).isSelected(1));

    one.exec("CREATE TABLE c (i INT)");
    world.enterProfile(Side::Two, one.profile());  // profile #2 now names database one
    Click(login, "PushButton2");
    EXPECT_TRUE(tables.isVisible());
    EXPECT_EQ(tables.list(Side::One).entries(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(tables.list(Side::Two).entries(), QStringList({"a", "b", "c"}));
    // The refill also clears the selection that was kept over Back.
    EXPECT_EQ(Flags(tables.list(Side::One)), QList<bool>({false, false, false}));
}

TEST_F(TablesScreen, HelpGivesTheContactPageAndClosingEndsTheProgram) {
    Form2& tables = open({}, {});
    world.user.expectMessage(
        "Questions? Please contact Team Brindlewick at https://www.brindlewick.example/contact");
    Click(tables, "PushButton12");
    tables.close();
    EXPECT_EQ(world.programEnds, QList<bool>{false});
    // Closing the tables screen does not bring the login back.
    EXPECT_FALSE(world.windows().form1().isVisible());
}

TEST_F(TablesScreen, ClicksDuringARunningOperationDoNotStartASecondOne) {
    Form2& tables = open({"a", "b", "c"}, {"x"});
    Click(tables, "PushButton11");
    Form1& login = world.windows().form1();
    int clicks = 0;
    // The listing of "Next >" lets events run once per table: click other operations then.
    world.user.onProcessEvents([&] {
        if (clicks++ > 0) return;
        QTest::mouseClick(Find(login, "PushButton3"), Qt::LeftButton);  // would say "successful"
        // The tables screen is hidden meanwhile; its list is half filled.
        Find<QPushButton>(tables, "PushButton4")->click();  // would say "Please select a table"
        Find<QPushButton>(tables, "PushButton11")->click();
    });
    Click(login, "PushButton2");
    // The hook is cleared so that later event processing clicks nothing.
    world.user.onProcessEvents({});
    EXPECT_GT(clicks, 0);
    // No box appeared and the tables are all still there, so none of the three clicks started its
    // operation, and Back did not undo Next.
    EXPECT_TRUE(world.user.boxes().empty());
    EXPECT_EQ(one.tables(), QStringList({"a", "b", "c"}));
    EXPECT_TRUE(tables.isVisible());
    EXPECT_FALSE(login.isVisible());
    // Once it is over, the buttons work again.
    world.user.expectMessage(
        "Questions? Please contact Team Brindlewick at https://www.brindlewick.example/contact");
    Click(tables, "PushButton12");
}

TEST_F(TablesScreen, SendCopiesTheSelectedTablesToTheOtherSideAndMovesTheProgressBar) {
    Form2& tables = open({"orders", "notes"}, {"notes"});
    one.exec("INSERT INTO orders VALUES (1), (2), (3)");
    ClickEntry(tables, "List1", 1);  // orders (the server lists notes first)
    Click(tables, "PushButton3");
    EXPECT_EQ(two.scalar("SELECT COUNT(*) FROM orders"), "3");
    EXPECT_TRUE(tables.list(Side::Two).entries().contains("orders"));
    ASSERT_FALSE(world.user.progressHistory().empty());
    // After the send the bar is set back to 0.
    EXPECT_EQ(world.user.progressHistory().back(), 0.0);

    ClickEntry(tables, "List2", 0);  // notes, which #1 has too
    // notes exists on side one, so sending it from side two asks whether to overwrite, and No is
    // answered.
    world.user.expectOverwrite("notes", Answer::No);
    Click(tables, "PushButton8");
}

TEST_F(TablesScreen, ASendLeavesTheWindowLiveAndEscapeOrClosingHalfWayStopsItCleanly) {
    one.exec("CREATE TABLE big (id INT PRIMARY KEY, name VARCHAR(20))");
    // 300000 rows make the send last long enough for the timer to catch it part way.
    one.exec("INSERT INTO big SELECT seq, CONCAT('row ', seq) FROM seq_1_to_300000");
    two.exec("CREATE TABLE big (id INT PRIMARY KEY, name VARCHAR(20))");
    // The target's old rows show whether a stopped send left the table as it was.
    two.exec("INSERT INTO big VALUES (1, 'old'), (2, 'old'), (3, 'old')");
    Form2& tables = open({}, {});
    auto* bar = Find<QProgressBar>(tables, "ProgressBar1");
    auto* stop = Find<QAction>(tables, "StopSend");
    // The send runs off the window's thread: the window's own timer fires in the middle of it.
    const auto halfWay = [&](const std::function<void()>& act) {
        ClickEntry(tables, "List1", 0);
        world.user.expectOverwrite("big", Answer::Yes);
        bool live = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const std::vector<double>& progress = world.user.progressHistory();
            if (progress.empty() || progress.back() < 30) return;
            timer.stop();
            // Moving the window and processing events must take effect while progress is still
            // below 100, which shows the window's thread is not blocked by the send.
            const QPoint moved = tables.pos() + QPoint(37, 23);
            tables.move(moved);
            QCoreApplication::processEvents();
            live = tables.pos() == moved && world.user.progressHistory().back() < 100 &&
                   stop->isVisible() && bar->isTextVisible() &&
                   bar->text().startsWith("big (1 of 1): ");
            act();
        });
        timer.start(10);
        Click(tables, "PushButton3");
        EXPECT_TRUE(live) << bar->format().toStdString();
        // After the stop, the stop action is hidden, the target keeps its three old rows and no
        // second table is left.
        EXPECT_FALSE(stop->isVisible());
        EXPECT_EQ(two.column("SELECT name FROM big ORDER BY id"),
                  QStringList({"old", "old", "old"}));
        EXPECT_EQ(two.tables(), QStringList({"big"}));  // no copy left beside it
    };

    halfWay([&] { QTest::keyClick(&tables, Qt::Key_Escape); });
    EXPECT_TRUE(bar->isTextVisible());
    // The bar shows the outcome: nothing copied, skipped or failed, and the one table not sent.
    EXPECT_TRUE(bar->text().startsWith("Stopped: 0 copied, 0 skipped, 0 failed, 1 not sent ("))
        << bar->text().toStdString();
    EXPECT_TRUE(world.programEnds.isEmpty());
    world.user.expectMessage(
        "Questions? Please contact Team Brindlewick at https://www.brindlewick.example/contact");
    Click(tables, "PushButton12");  // the next action clears the outcome
    EXPECT_FALSE(bar->isTextVisible());

    // Closing part way ends the program only after the send has stopped.
    halfWay([&] { tables.close(); });
    // The program ended once the send had stopped, not in the middle of it.
    EXPECT_EQ(world.programEnds, QList<bool>{false});
}

TEST(TablesScreenProgress, TheWindowsOwnProgressBarTakesTheTransfersValue) {
    GuiWorld world(/*scripted=*/false);
    Form2& tables = world.windows().form2();
    auto* bar = Find<QProgressBar>(tables, "ProgressBar1");
    // 42.6 is rounded to 43, not cut down to 42.
    tables.ui().setProgress(42.6);
    EXPECT_EQ(bar->value(), 43);
    tables.ui().setProgress(0);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(TablesScreen, ClosingAWindowInTheMiddleOfAnOperationEndsTheProgramAtOnce) {
    Form2& tables = open({"a", "b"}, {});
    Click(tables, "PushButton11");
    Form1& login = world.windows().form1();
    world.user.onProcessEvents([&] {
        // The login is closed during the listing, but only until the first program end has been
        // recorded.
        if (world.programEnds.isEmpty()) login.close();
    });
    Click(login, "PushButton2");
    world.user.onProcessEvents({});
    // The program is told an operation is running, so it does not wait for it to finish.
    EXPECT_EQ(world.programEnds, QList<bool>{true});
}

TEST_F(TablesScreen, EachListsMenuHoldsTheSendChoicesThatTheSendButtonsUseAndTheSettingsKeep) {
    one.exec("CREATE TABLE k (id INT PRIMARY KEY, v INT, KEY by_v (v))");
    one.exec("INSERT INTO k VALUES (1, 2), (3, 4)");
    world.store(kSendAndVerifyKey, "1");  // and no key for the other choice, as in older files
    Form2& tables = open({}, {});
    for (const char* list : {"List1", "List2"}) {
        auto* view = Find<QListView>(tables, list);
        EXPECT_EQ(view->contextMenuPolicy(), Qt::ActionsContextMenu);
        QStringList items;
        for (const QAction* item : view->actions()) {
            if (item->isVisible()) items.append(item->text());
        }
        EXPECT_EQ(items, QStringList({"Send with keys and indexes", "Send changes only",
                                      "Send and verify"}));
    }
    auto* withKeys = Find<QAction>(tables, "SendWithKeys");
    auto* verify = Find<QAction>(tables, "SendAndVerify");
    // With no stored key, "with keys" starts unticked, while the stored 1 ticks verify.
    EXPECT_FALSE(withKeys->isChecked());
    EXPECT_TRUE(verify->isChecked());

    withKeys->trigger();
    EXPECT_EQ(world.settings.value(kSendWithKeysKey), "1");
    ClickEntry(tables, "List1", 0);
    Click(tables, "PushButton3");
    // The ORDER BY puts PRIMARY first, then by_v, so the copy kept both its key and its index.
    EXPECT_EQ(two.column("SELECT CONCAT(INDEX_NAME, ':', COLUMN_NAME) FROM "
                         "information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
                         "TABLE_NAME = 'k' ORDER BY INDEX_NAME = 'PRIMARY' DESC"),
              QStringList({"PRIMARY:id", "by_v:v"}));

    verify->trigger();
    // Unticking verify stores 0 and leaves the keys choice at 1.
    EXPECT_EQ(world.settings.value(kSendAndVerifyKey), "0");
    EXPECT_EQ(world.settings.value(kSendWithKeysKey), "1");

    // Changes only: the copy keeps its keys and gets the one row that differs.
    Find<QAction>(tables, "SendChangesOnly")->trigger();
    EXPECT_EQ(world.settings.value(kSendChangesOnlyKey), "1");
    one.exec("UPDATE k SET v = 5 WHERE id = 3");
    world.user.expectOverwrite("k", Answer::Yes);
    ClickEntry(tables, "List1", 0);
    Click(tables, "PushButton3");
    // Only row 3 changed, so the copy gets v = 5 there and keeps row 1 as it was.
    EXPECT_EQ(two.column("SELECT CONCAT(id, ':', v) FROM k ORDER BY id"),
              QStringList({"1:2", "3:5"}));
    EXPECT_TRUE(Find<QProgressBar>(tables, "ProgressBar1")
                    ->text()
                    .endsWith("; changes only: 0 inserted, 1 updated, 0 deleted, 1 unchanged)"))
        << Find<QProgressBar>(tables, "ProgressBar1")->text().toStdString();
}
