/*
 * Tests windows().start(), the program's start sequence. At start the program applies a style
 * sheet, shows the splash and makes the home-page draw. It then shows the tables screen when both
 * stored profiles connect, and the login screen otherwise. Each test seeds the fixture's settings
 * and program files, calls start, and reads which windows became visible, which boxes the scripted
 * user saw and which URLs were opened.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QEvent>
#include <QLineEdit>

#include "GuiFixture.h"
#include "TestServer.h"
#include "app/Splash.h"
#include "app/StartUp.h"
#include "app/WindowHelpers.h"
#include "connection/Form1.h"
#include "tables/Form2.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// Counts how often a window was shown.
class ShowCounter : public QObject {
  public:
    // Filters the window's events from construction on; Qt drops the filter when the counter is
    // destroyed.
    explicit ShowCounter(QWidget& window) { window.installEventFilter(this); }
    int shows = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) ++shows;
        // Returning false lets each event, show events included, reach the window as usual.
        return false;
    }
};

}  // namespace

TEST(StartUp, WithServerOneEmptyShowsTheLoginScreenWithoutTryingAConnection) {
    GuiWorld world;
    // An empty server in profile one makes start skip the connection attempt.
    world.store("MyServer", "");
    world.windows().start();
    Form1& login = world.windows().form1();
    EXPECT_TRUE(login.isVisible());
    EXPECT_FALSE(world.windows().hasForm2());
    EXPECT_EQ(login.windowTitle(), "Tablemill");
    EXPECT_FALSE(login.windowIcon().isNull());
    // Absent keys take their defaults, and restoring saves them.
    EXPECT_EQ(login.field(Side::Two, ProfileField::Server)->text(), "localhost");
    EXPECT_EQ(login.field(Side::One, ProfileField::Port)->text(), "3306");
    EXPECT_EQ(world.settings.value("MyServer2"), "localhost");
    EXPECT_EQ(world.settings.value("MyPort"), "3306");
    // The empty server stays as stored and is not replaced by the default.
    EXPECT_EQ(world.settings.value("MyServer"), "");
    EXPECT_TRUE(world.user.boxes().empty());
    EXPECT_TRUE(world.openedUrls.isEmpty());
}

TEST(StartUp, WithBothProfilesReachableGoesStraightToTheTablesScreen) {
    ScratchDatabase one;
    ScratchDatabase two;
    one.exec("CREATE TABLE orders (i INT)");
    two.exec("CREATE TABLE products (i INT)");
    GuiWorld world;
    world.storeProfiles(one.profile(), two.profile());
    // The counter is installed before start, so any showing of the login during start would be
    // counted.
    ShowCounter loginShows(world.windows().form1());
    world.windows().start();
    Form2& tables = world.windows().form2();
    EXPECT_TRUE(tables.isVisible());
    EXPECT_EQ(loginShows.shows, 0);
    EXPECT_EQ(tables.list(Side::One).entries(), QStringList({"orders"}));
    EXPECT_EQ(tables.list(Side::Two).entries(), QStringList({"products"}));
    // The stored password is restored into the login form even though the form never shows.
    EXPECT_EQ(world.windows().form1().profile(Side::One).password, one.profile().password);
}

TEST(StartUp, WithProfileTwoUnreachableShowsTheLoginScreenAndNoBox) {
    ScratchDatabase db;
    GuiWorld world;
    world.storeProfiles(db.profile(), WithPassword(db.profile(), "wrong"));
    world.windows().start();
    EXPECT_TRUE(world.windows().form1().isVisible());
    ASSERT_TRUE(world.windows().hasForm2());  // the probe touched its list
    EXPECT_FALSE(world.windows().form2().isVisible());
    // The failed probe on profile two raises no box.
    EXPECT_TRUE(world.user.boxes().empty());
}

TEST(StartUp, SkinSplashAndTheHomePageDrawRunInOrderBeforeTheLoginScreenShows) {
    GuiWorld world;
    world.store("MyServer", "");
    // A draw of 7 is the one that opens the home page, as the next test shows.
    world.homePageDraw = 7;
    // A style sheet in the program files is read at start and applied to the login window.
    world.writeProgramFile("x/o.cjs", "QLabel { font-style: italic; }");
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    world.writeProgramFile("Splash/splash.png", png);
    Form1& login = world.windows().form1();
    // While the splash waits, the login is still hidden, the home page has been opened once, and
    // the login's window colour is the system face colour.
    world.duringPause = [&] {
        EXPECT_FALSE(login.isVisible());  // the splash comes first
        EXPECT_EQ(world.openedUrls.size(), 1);
        EXPECT_EQ(login.palette().color(QPalette::Window), SystemFaceColor());
    };
    world.windows().start();
    EXPECT_EQ(world.pauses.size(), 1);
    EXPECT_EQ(world.openedUrls, QList<QUrl>{QUrl("https://www.brindlewick.example/")});
    EXPECT_TRUE(login.isVisible());
    EXPECT_FALSE(world.windows().splash().isVisible());
    EXPECT_EQ(login.styleSheet(), "QLabel { font-style: italic; }");
}

TEST(StartUp, HomePageOpensOnlyOnTheDrawOfSeven) {
    QList<QUrl> opened;
    const auto open = [&](const QUrl& url) { opened.append(url); };
    // Each call takes its draw from the given function; draws around 7 open nothing.
    for (int draw : {1, 6, 8, 100}) MaybeOpenHomePage([=] { return draw; }, open);
    EXPECT_TRUE(opened.isEmpty());
    MaybeOpenHomePage([] { return 7; }, open);
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://www.brindlewick.example/")});
    // Twenty draws taken from the time of day all fall within 1 to 100.
    for (int i = 0; i < 20; ++i) {
        const int n = DrawFromTimeOfDay();
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 100);
    }
}

TEST(StartUp, AnUnreadableSettingsStoreIsReportedOnceAndNotOverwritten) {
    GuiWorld world;
    QDir().mkpath(world.settings.filePath());  // a folder where the file should be
    world.user.expectBoxWhere("one warning about the settings", [](const ScriptedUser::Box& b) {
        return b.icon == Icon::Warning && b.text.contains("is not a file");
    });
    world.windows().start();
    EXPECT_EQ(world.user.boxes().size(), 1u);
    // The folder is left in place: start does not write over it.
    EXPECT_TRUE(QFileInfo(world.settings.filePath()).isDir());
    Form1& login = world.windows().form1();
    // With nothing read, profile one falls back to its default server.
    EXPECT_EQ(login.field(Side::One, ProfileField::Server)->text(), "localhost");
}
