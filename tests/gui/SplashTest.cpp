/*
 * Tests the start-up splash window. It covers how LeadingNumber reads the stored ShowAgain value,
 * which picture from the program's Splash folder is chosen, how the window is laid out and
 * centred, and how ticking its box is saved. SplashShow is called directly. The fixture's
 * duringPause hook runs while the splash waits, so layout checks happen while it is on screen.
 * world.pauses records each wait that was asked for.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "GuiFixture.h"
#include "app/Splash.h"
#include "app/Twips.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// Encodes a solid-colour picture of the given size as PNG bytes in memory, ready to be written as
// a program file.
QByteArray Png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 140));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Gives the size of the pixmap, not of the label, since the label also spans the strip below the
// picture.
QSize ShownPictureSize(Splash& splash) {
    return Find<QLabel>(splash, "Image1")->pixmap().size();
}

}  // namespace

// Leading spaces are skipped and reading stops at the first character that is not part of a
// number: "2abc" gives 2, while text with no number, or no text at all, gives 0.
TEST(ShowAgain, CountsTheLeadingNumberOfTheText) {
    EXPECT_EQ(LeadingNumber("0"), 0.0);
    EXPECT_EQ(LeadingNumber("1"), 1.0);
    EXPECT_EQ(LeadingNumber("2abc"), 2.0);
    EXPECT_EQ(LeadingNumber(" 3"), 3.0);
    EXPECT_EQ(LeadingNumber("-1"), -1.0);
    EXPECT_EQ(LeadingNumber("abc"), 0.0);
    EXPECT_EQ(LeadingNumber(""), 0.0);
}

TEST(Splash, PictureWithAStripBelowTheBoxNearTheBottomAndFourBorderLines) {
    GuiWorld world;
    world.writeProgramFile("Splash/welcome.png", Png(240, 120));
    bool checked = false;
    world.duringPause = [&] {
        checked = true;
        Splash& splash = world.windows().splash();
        EXPECT_TRUE(splash.isVisible());
        EXPECT_EQ(splash.windowTitle(), "Tablemill");
        EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
        // The window is the picture plus a 300-twip strip for the check box; the label covers
        // both, while its pixmap keeps 240 x 120.
        const int strip = TwipsToPixelsY(300);
        EXPECT_EQ(splash.size(), QSize(240, 120 + strip));
        auto* image = Find<QLabel>(splash, "Image1");
        EXPECT_EQ(image->geometry(), QRect(0, 0, 240, 120 + strip));
        EXPECT_EQ(ShownPictureSize(splash), QSize(240, 120));
        auto* box = Find<QCheckBox>(splash, "Check1");
        EXPECT_EQ(box->text(), "Hide this at next startup");
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(box->palette().color(box->backgroundRole()), QColor(Qt::white));
        EXPECT_TRUE(box->autoFillBackground());
        EXPECT_EQ(box->x(), TwipsToPixelsX(120));
        EXPECT_EQ(box->height(), TwipsToPixelsY(375));
        // The bottom of the box sits 20 twips above the bottom of the window.
        EXPECT_EQ(splash.height() - (box->y() + box->height()), TwipsToPixelsY(20));
        EXPECT_EQ(Find<QFrame>(splash, "Line1")->geometry().topLeft(), QPoint(0, 0));
        EXPECT_EQ(Find<QFrame>(splash, "Line1")->width(), 1);
        EXPECT_EQ(Find<QFrame>(splash, "Line2")->height(), 1);
        EXPECT_GE(Find<QFrame>(splash, "Line2")->width(), splash.width());
        // The right and bottom border lines sit 10 twips inside the right and bottom edges.
        EXPECT_EQ(Find<QFrame>(splash, "Line3")->x(), 240 - TwipsToPixelsX(10));
        EXPECT_GE(Find<QFrame>(splash, "Line3")->height(), splash.height());
        EXPECT_EQ(Find<QFrame>(splash, "Line4")->y(), splash.height() - TwipsToPixelsY(10));
        const QRect screen = splash.screen()->geometry();
        // Centred to within a pixel: on a 1920-pixel screen at x 0, a 240-wide window at x 840
        // gives 2*840 + 240 - 1920 = 0.
        EXPECT_LE(std::abs(2 * splash.x() + splash.width() - 2 * screen.x() - screen.width()), 1);
    };
    SplashShow(world.windows());
    EXPECT_TRUE(checked);
    // Exactly one wait was asked for, of 4.0, and the splash is hidden once it ends.
    EXPECT_EQ(world.pauses, QList<double>{4.0});
    EXPECT_FALSE(world.windows().splash().isVisible());
}

TEST(Splash, TickingTheBoxStoresOneAndTheNextStartShowsNoSplash) {
    GuiWorld world;
    world.writeProgramFile("Splash/welcome.png", Png(200, 100));
    world.duringPause = [&] {
        Splash& splash = world.windows().splash();
        // The three clicks store 1, 0 and 1, each at once, so the box ends ticked.
        QTest::mouseClick(Find(splash, "Check1"), Qt::LeftButton);
        EXPECT_EQ(world.settings.value("ShowAgain"), "1");
        QTest::mouseClick(Find(splash, "Check1"), Qt::LeftButton);
        EXPECT_EQ(world.settings.value("ShowAgain"), "0");
        QTest::mouseClick(Find(splash, "Check1"), Qt::LeftButton);
    };
    SplashShow(world.windows());
    EXPECT_EQ(world.settings.value("ShowAgain"), "1");

    GuiWorld next;
    next.writeProgramFile("Splash/welcome.png", Png(200, 100));
    // A later start with the box already ticked asks for no wait and never creates the splash
    // window.
    next.store("ShowAgain", "1");
    SplashShow(next.windows());
    EXPECT_TRUE(next.pauses.isEmpty());
    EXPECT_FALSE(next.windows().hasSplash());
}

TEST(Splash, AnyNonZeroLeadingNumberSuppressesItAndTextWithoutOneDoesNot) {
    // Every one of these has a non-zero leading number, -1 included.
    for (const char* value : {"2", "2abc", "-1"}) {
        GuiWorld world;
        world.writeProgramFile("Splash/a.png", Png(50, 50));
        world.store("ShowAgain", value);
        SplashShow(world.windows());
        EXPECT_TRUE(world.pauses.isEmpty()) << value;
    }
    GuiWorld world;
    world.writeProgramFile("Splash/a.png", Png(50, 50));
    // "abc" reads as 0, so the splash still shows.
    world.store("ShowAgain", "abc");
    SplashShow(world.windows());
    EXPECT_EQ(world.pauses.size(), 1);
}

TEST(Splash, ShowsTheFirstFileByNameAndNothingWithoutAPicture) {
    GuiWorld world;
    world.writeProgramFile("Splash/b.png", Png(90, 30));
    // b.png is written first, yet a.png, first by name, is the one shown.
    world.writeProgramFile("Splash/a.png", Png(60, 40));
    world.duringPause = [&] {
        EXPECT_EQ(ShownPictureSize(world.windows().splash()), QSize(60, 40));
    };
    SplashShow(world.windows());
    EXPECT_EQ(world.pauses.size(), 1);

    GuiWorld noFolder;
    SplashShow(noFolder.windows());
    GuiWorld onlyFolders;
    // The only picture lies in a subfolder, which is not searched.
    onlyFolders.writeProgramFile("Splash/sub/a.png", Png(10, 10));
    SplashShow(onlyFolders.windows());
    GuiWorld notAPicture;
    // a.txt comes first by name and is not a picture, so nothing is shown even though b.png
    // exists.
    notAPicture.writeProgramFile("Splash/a.txt", "hello");
    notAPicture.writeProgramFile("Splash/b.png", Png(10, 10));
    SplashShow(notAPicture.windows());
    for (GuiWorld* none : {&noFolder, &onlyFolders, &notAPicture}) {
        EXPECT_TRUE(none->pauses.isEmpty());
        EXPECT_FALSE(none->windows().hasSplash());
    }
}

TEST(Splash, APictureLargerThanTheScreenGivesAWindowAtANegativePosition) {
    GuiWorld world;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // With a picture 300 pixels wider than a 1920-pixel screen, centring gives x = (1920 - 2220) /
    // 2 = -150.
    world.writeProgramFile("Splash/big.png", Png(screen.width() + 300, screen.height() + 200));
    world.duringPause = [&] {
        Splash& splash = world.windows().splash();
        EXPECT_LT(splash.x(), screen.x());
        EXPECT_LT(splash.y(), screen.y());
        EXPECT_LE(std::abs(2 * splash.x() + splash.width() - 2 * screen.x() - screen.width()), 1);
        EXPECT_LE(std::abs(2 * splash.y() + splash.height() - 2 * screen.y() - screen.height()), 1);
    };
    SplashShow(world.windows());
    EXPECT_EQ(world.pauses.size(), 1);
}
