/*
 * Checks the window helpers against real Qt widgets: centring a form on the primary screen,
 * message-box layout, file checks, loading the hand cursor, pointer changes on hover and per
 * window, background colours with and without a skin file, and the application icon's images. Most
 * tests build a GuiWorld, write files into its program folder, then open its login (Form1) or
 * tables (Form2) window and find controls by object name. The helpers in the anonymous namespace
 * build a cursor file in memory and send widgets synthetic mouse moves, so hover rules run without
 * a real pointer.
 */
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QGroupBox>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QtEndian>
#include <cstdlib>

#include "GuiFixture.h"
#include "app/AppIcon.h"
#include "app/ErrorReport.h"
#include "app/HandCursor.h"
#include "app/LocationTexts.h"
#include "app/QtUserInterface.h"
#include "app/Twips.h"
#include "app/WindowHelpers.h"
#include "connection/Form1.h"
#include "tables/Form2.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// A Windows cursor file with one 32x32 image and the given hot spot.
QByteArray CursorFile(int hotX, int hotY) {
    // A 32x32 ARGB image with one opaque pixel at the hot spot, so the picture is not blank; the
    // ICO writer turns it into an icon file, and the writes below turn that into a cursor file.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixel(hotX, hotY, qRgba(0, 0, 0, 255));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "ico").write(image);
    // Offsets follow the ICO layout: bytes 2-3 of the 6-byte header hold the type (1 icon, 2
    // cursor), and bytes 10-13 are the first directory entry's planes and bit count, which a
    // cursor file reads as hot-spot X and Y, so CursorFile(5, 7) stores 5 and 7 there.
    qToLittleEndian<quint16>(2, data.data() + 2);  // type: cursor
    qToLittleEndian<quint16>(static_cast<quint16>(hotX), data.data() + 10);
    qToLittleEndian<quint16>(static_cast<quint16>(hotY), data.data() + 12);
    return data;
}

// Reads the background from the widget's palette rather than from a screenshot.
QColor Background(const QWidget* widget) {
    return widget->palette().color(widget->backgroundRole());
}

// A mouse move over `widget` at `position` (its own coordinates), as the window system sends it.
void MoveMouse(QWidget* widget, QPoint position) {
    // Sent straight to the widget rather than posted, so the hover handler has already run when
    // sendEvent returns and the pointer can be checked at once.
    QMouseEvent move(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void MoveOver(QWidget& root, const char* name) {
    QWidget* widget = Find(root, name);
    // The control's centre keeps the position inside its own rectangle.
    MoveMouse(widget, widget->rect().center());
}

}  // namespace

TEST(CenterForm, UsesExactHalvesAndPutsAWindowLargerThanTheScreenAtANegativePosition) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget small;
    // An odd size leaves half a pixel over: on a screen 1920 wide at x 0 the exact left edge is
    // 809.5, so the check on doubled values accepts 809 or 810.
    small.setFixedSize(301, 201);
    CenterForm(small);
    // Its middle is the screen's middle, to the half pixel.
    EXPECT_LE(std::abs(2 * small.x() + 301 - (2 * screen.x() + screen.width())), 1);
    EXPECT_LE(std::abs(2 * small.y() + 201 - (2 * screen.y() + screen.height())), 1);

    QWidget large;
    // Being 201 and 101 pixels larger than the screen gives exact offsets of -100.5 and -50.5; the
    // expected -101 and -51 show the half is rounded down, not toward zero.
    large.setFixedSize(screen.width() + 201, screen.height() + 101);
    CenterForm(large);
    // (-201 / 2) is -100.5: the window starts left of the screen, its middle at the screen's.
    EXPECT_EQ(large.x(), screen.x() - 101);
    EXPECT_EQ(large.y(), screen.y() - 51);
}

TEST(MessageBox, NoAddressOrStepNumberIsBrokenAndNoLineIsCut) {
    const QString texts[] = {
        ErrorReportText("Table 'orders_2024' already exists", location::kForm2Rename2, 140),
        LoginHelpText(), TablesHelpText()};
    // Each text is laid out in a real QMessageBox; lines holding "://", an at-sign or an "at line"
    // position must fit the label's width whole, because a wrap would split them.
    for (const QString& text : texts) {
        QMessageBox box;
        SetUpMessageBox(box, text, kErrorReportTitle, Buttons::Ok, Icon::Warning);
        box.show();
        const auto* label = Find<QLabel>(box, "qt_msgbox_label");
        const int room = label->contentsRect().width();
        int kept = 0;
        // DisplayText gives the lines as the box shows them, each measured with the label's own
        // font.
        for (const QString& line : DisplayText(text).split('\n')) {
            const int width = label->fontMetrics().horizontalAdvance(line);
            if (line.contains("://") || line.contains('@') || line.contains("at line ")) {
                ++kept;
                // A word-wrapped label breaks only lines wider than itself.
                EXPECT_LE(width, room) << line.toStdString();
            } else {
                // Other lines may wrap, but are never cut off.
                EXPECT_TRUE(width <= room || label->wordWrap()) << line.toStdString();
            }
        }
        // At least one such line per text, so the width check cannot pass by checking nothing.
        EXPECT_GT(kept, 0);
    }
}

TEST(FileExists, KnowsFilesAndFoldersAndNeverFails) {
    GuiWorld world;
    world.writeProgramFile("HAND-M.CUR", "x");
    EXPECT_TRUE(FileExists(world.programFolder() + "/HAND-M.CUR"));
    EXPECT_TRUE(FileExists(world.programFolder()));
    EXPECT_FALSE(FileExists(world.programFolder() + "/missing/HAND-M.CUR"));
    // An empty path and a name starting with a NUL character give false instead of an error.
    EXPECT_FALSE(FileExists(QString()));
    EXPECT_FALSE(FileExists(QString(QChar(0)) + "bad name"));
}

TEST(HandCursor, TakesThePictureAndTheHotSpotFromTheCursorFile) {
    GuiWorld world;
    world.writeProgramFile("HAND-M.CUR", CursorFile(5, 7));
    world.writeProgramFile("not-a-cursor.cur", "plain text");
    // The valid file yields a bitmap cursor whose hot spot comes from the header bytes CursorFile
    // wrote; a text file and an absent file both give an empty optional.
    const auto cursor = LoadHandCursor(world.programFolder() + "/HAND-M.CUR");
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(cursor->shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor->hotSpot(), QPoint(5, 7));
    EXPECT_EQ(cursor->pixmap().size(), QSize(32, 32));
    EXPECT_FALSE(LoadHandCursor(world.programFolder() + "/not-a-cursor.cur").has_value());
    EXPECT_FALSE(LoadHandCursor(world.programFolder() + "/absent.cur").has_value());
}

TEST(HoverPointer, HandOverButtonsDefaultOverResetSurfacesLabelsLeaveItAndBusyStays) {
    GuiWorld world;
    Form1& login = world.windows().form1();
    login.show();
    // Push buttons set the hand; Text2 and a frame's bare surface set the default; labels, the
    // port fields and the progress bar leave the pointer as it was. Once it is busy, no move
    // changes it.
    MoveOver(login, "PushButton3");
    EXPECT_EQ(world.user.pointer(), Pointer::Custom);
    MoveOver(login, "Label1");  // labels have no rule: the hand stays
    EXPECT_EQ(world.user.pointer(), Pointer::Custom);
    MoveOver(login, "Text9");  // nor have the port fields
    EXPECT_EQ(world.user.pointer(), Pointer::Custom);
    MoveOver(login, "Text2");
    EXPECT_EQ(world.user.pointer(), Pointer::Default);
    // The hand first, so the frame move below shows a real change back to the default.
    MoveOver(login, "PushButton2");
    MoveMouse(Find(login, "Frame1"), QPoint(3, 3));  // the frame's own surface
    EXPECT_EQ(world.user.pointer(), Pointer::Default);

    world.user.setPointer(Pointer::Busy);
    for (const char* name : {"PushButton1", "Frame2", "Text5", "PushButton4"}) {
        MoveOver(login, name);
        EXPECT_EQ(world.user.pointer(), Pointer::Busy) << name;
    }
    MoveMouse(&login, QPoint(2, 2));
    EXPECT_EQ(world.user.pointer(), Pointer::Busy);

    world.user.setPointer(Pointer::Default);
    Form2& tables = world.windows().form2();
    tables.show();
    MoveOver(tables, "PushButton12");
    EXPECT_EQ(world.user.pointer(), Pointer::Custom);
    MoveOver(tables, "ProgressBar1");
    EXPECT_EQ(world.user.pointer(), Pointer::Custom);
    // The list's viewport, not the scroll area, receives the mouse, and it resets the pointer.
    MoveMouse(Find<QAbstractScrollArea>(tables, "List2")->viewport(), QPoint(4, 4));
    EXPECT_EQ(world.user.pointer(), Pointer::Default);
}

TEST(WindowPointer, BusyCoversEveryControlAndTheHandComesFromTheProgramFolder) {
    GuiWorld world(/*scripted=*/false);
    Form1& login = world.windows().form1();
    // Here pointer changes go through the window's ui() and are read back from the widgets' own
    // cursors.
    auto* server = Find<QLineEdit>(login, "Text1");
    EXPECT_EQ(server->cursor().shape(), Qt::IBeamCursor);

    login.ui().setPointer(Pointer::Busy);
    EXPECT_EQ(login.cursor().shape(), Qt::WaitCursor);
    // Every child must show the wait cursor, not just the window, because a child's own cursor
    // would otherwise win under the mouse.
    for (QWidget* control : login.findChildren<QWidget*>())
        EXPECT_EQ(control->cursor().shape(), Qt::WaitCursor) << control->objectName().toStdString();

    // Going back restores each control's own shape, such as the line edit's I-beam, instead of
    // forcing the arrow everywhere.
    login.ui().setPointer(Pointer::Default);
    EXPECT_EQ(server->cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(login.cursor().shape(), Qt::ArrowCursor);

    // Without HAND-M.CUR the custom pointer looks like the ordinary arrow.
    login.ui().setPointer(Pointer::Custom);
    EXPECT_EQ(Find(login, "PushButton2")->cursor().shape(), Qt::ArrowCursor);

    // Written after the login window is made, so only the tables window, made next, can have read
    // it.
    world.writeProgramFile("HAND-M.CUR", CursorFile(9, 2));
    Form2& tables = world.windows().form2();  // loads the hand when it is created
    tables.ui().setPointer(Pointer::Custom);
    const QCursor hand = Find(tables, "PushButton4")->cursor();
    EXPECT_EQ(hand.shape(), Qt::BitmapCursor);
    EXPECT_EQ(hand.hotSpot(), QPoint(9, 2));
}

TEST(Colors, LoginScreenStaysWhiteWithoutSkinWhileTablesScreenTakesTheFaceColor) {
    // Against white the checks below could not tell the face colour from the default, so the test
    // stops if they match.
    const QColor face = SystemFaceColor();
    ASSERT_NE(face, QColor(Qt::white)) << "the platform's face colour must differ from white";
    GuiWorld world;
    // A folder named like the skin file, created by writing a file inside it, must not be taken
    // for the skin.
    world.writeProgramFile("x/o.cjs/placeholder", "a folder of that name does not count");
    Form1& login = world.windows().form1();
    ApplySkin(login, world.programFolder());
    EXPECT_EQ(Background(&login), QColor(Qt::white));
    EXPECT_EQ(Background(Find(login, "Frame1")), QColor(Qt::white));
    EXPECT_EQ(Background(Find(login, "Label4")), QColor(Qt::white));
    EXPECT_TRUE(login.styleSheet().isEmpty());

    Form2& tables = world.windows().form2();
    // The tables window takes the face colour without any ApplySkin call.
    EXPECT_EQ(Background(&tables), face);
    EXPECT_EQ(Background(Find(tables, "fraTables")), face);
}

TEST(Colors, SkinFileTurnsTheLoginScreenToTheFaceColorThenAppliesItsStyleSheet) {
    GuiWorld world;
    const QByteArray sheet = "QPushButton { color: rgb(10, 20, 30); }";
    // With the file present, ApplySkin paints the form, its frames and labels in the face colour
    // and then sets the file's text as the window's style sheet.
    world.writeProgramFile("x/o.cjs", sheet);
    Form1& login = world.windows().form1();
    ApplySkin(login, world.programFolder());
    EXPECT_EQ(Background(&login), SystemFaceColor());
    EXPECT_EQ(Background(Find(login, "Frame2")), SystemFaceColor());
    EXPECT_EQ(Background(Find(login, "Label10")), SystemFaceColor());
    EXPECT_EQ(login.styleSheet(), QString::fromUtf8(sheet));
    // The sheet's button colour reaches the palette only once the widgets are polished, which
    // showing the window does.
    login.show();
    EXPECT_EQ(Find(login, "PushButton2")->palette().color(QPalette::ButtonText),
              QColor(10, 20, 30));
}

TEST(AppIcon, HasFourImagesOneOf24BitsAndThreeWithAlpha) {
    const std::vector<QImage> images = AppIconImages();
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0].size(), QSize(32, 32));
    EXPECT_EQ(images[0].depth(), 24);
    EXPECT_FALSE(images[0].hasAlphaChannel());
    const int sizes[] = {48, 128, 256};
    for (int i = 0; i < 3; ++i) {
        // Offset by one: the 24-bit image sits at index 0.
        const QImage& image = images[static_cast<size_t>(i) + 1];
        EXPECT_EQ(image.size(), QSize(sizes[i], sizes[i]));
        EXPECT_EQ(image.depth(), 32);
        EXPECT_TRUE(image.hasAlphaChannel());
        // Drawn, not blank: the corner is clear, the middle is not.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
    }
    // The QIcon built from the images offers the same four sizes.
    EXPECT_EQ(AppIcon().availableSizes().size(), 4);
}
