/*
 * Drives the login window through the GUI test fixture. It checks the window's controls: names,
 * captions, fonts and places given in twips. It checks the tab order and password echo, and that
 * every edit of a profile field is written to the settings at once. A GuiWorld gives each test its
 * windows, a settings store and a scripted user that answers message boxes and records the busy
 * pointer. Each expected box is queued before the click that raises it. Connection tests run
 * against scratch databases on the test server. The options dialog that Ctrl+O opens is filled by
 * a polling timer while it runs modally.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "GuiFixture.h"
#include "SshServer.h"
#include "TestServer.h"
#include "app/LocationTexts.h"
#include "app/QtUserInterface.h"
#include "app/Twips.h"
#include "connection/ConnectionOptionsDialog.h"
#include "connection/ConnectionTest.h"
#include "connection/Form1.h"
#include "connection/SshTunnels.h"
#include "tables/Form2.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// Builds a pixel rectangle from values in twips, converting left and width with the X conversion
// and top and height with the Y conversion, so expected places can be written in the form's own
// units.
QRect Twips(int left, int top, int width, int height) {
    return {TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(width),
            TwipsToPixelsY(height)};
}

}  // namespace

TEST(LoginScreen, ControlsUnderTheirNamesWithTheirCaptionsPlacesAndFonts) {
    GuiWorld world;
    Form1& login = world.windows().form1();
    EXPECT_EQ(login.size(), QSize(TwipsToPixelsX(8040), TwipsToPixelsY(7125)));
    EXPECT_FALSE(login.windowFlags() & Qt::WindowMaximizeButtonHint);
    // Equal minimum and maximum sizes mean the window cannot be resized, which goes with the
    // missing maximize button.
    EXPECT_EQ(login.minimumSize(), login.maximumSize());

    const struct {
        const char* name;
        const char* caption;
        QRect place;
    } buttons[] = {{"PushButton4", "Help", Twips(120, 120, 7800, 405)},
                   {"PushButton2", "Next >", Twips(120, 6600, 7800, 405)},
                   {"PushButton3", "Test Connection", Twips(240, 2280, 7300, 405)},
                   {"PushButton1", "Test Connection", Twips(240, 2280, 7300, 405)}};
    // PushButton3 and PushButton1 expect the same rectangle because geometry() is relative to the
    // parent, and each of them sits in its own frame, as checked just after the loop.
    for (const auto& b : buttons) {
        auto* button = Find<QPushButton>(login, b.name);
        EXPECT_EQ(button->text(), b.caption);
        EXPECT_EQ(button->geometry(), b.place) << b.name;
        EXPECT_EQ(button->font().family(), "Arial");
        EXPECT_DOUBLE_EQ(button->font().pointSizeF(), 11.25);
        EXPECT_TRUE(button->font().bold());
    }
    EXPECT_EQ(Find(login, "PushButton3")->parentWidget()->objectName(), "Frame1");
    EXPECT_EQ(Find(login, "PushButton1")->parentWidget()->objectName(), "Frame2");

    auto* frame1 = Find<QGroupBox>(login, "Frame1");
    auto* frame2 = Find<QGroupBox>(login, "Frame2");
    EXPECT_EQ(frame1->title(), "MySQL #1 Login");
    EXPECT_EQ(frame2->title(), "MySQL #2 Login (Note: Login can be same as #1)");
    EXPECT_EQ(frame1->geometry(), Twips(120, 630, 7800, 2865));
    EXPECT_EQ(frame2->geometry(), Twips(120, 3600, 7800, 2865));

    const char* labels[][2] = {{"Label1", "Username:"}, {"Label2", "Server:"},
                               {"Label3", "Database:"}, {"Label4", "Password:"},
                               {"Label5", "Username:"}, {"Label6", "Server:"},
                               {"Label7", "Database:"}, {"Label8", "Password:"},
                               {"Label9", "Port:"},     {"Label10", "Port:"}};
    for (const auto& [name, caption] : labels) {
        auto* label = Find<QLabel>(login, name);
        EXPECT_EQ(label->text(), caption);
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 9.0);
        EXPECT_TRUE(label->font().bold());
        // The whole caption fits its label.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << name;
    }
    EXPECT_EQ(Find(login, "Text1")->geometry(), Twips(1320, 360, 4575, 345));
    EXPECT_EQ(Find(login, "Text9")->geometry(), Twips(6480, 360, 1080, 345));
    EXPECT_EQ(Find(login, "Text10")->geometry(), Twips(6480, 360, 1080, 345));
    EXPECT_EQ(Find(login, "Text8")->geometry(), Twips(1320, 1800, 6255, 345));
    // Text8's rectangle is measured inside frame2, not inside the window.
    EXPECT_EQ(Find(login, "Text8")->parentWidget(), frame2);
}

TEST(LoginScreen, TabOrderStartsAtTheServerOfProfileOneAndPasswordsShowAsterisks) {
    GuiWorld world;
    Form1& login = world.windows().form1();
    login.show();
    QApplication::setActiveWindow(&login);
    // Activating the window puts the focus on the first stop of the tab order, the server field of
    // the first profile.
    EXPECT_EQ(QApplication::focusWidget(), Find(login, "Text1"));
    const char* order[] = {"Text1",       "Text9",       "Text2",       "Text3",      "Text4",
                           "PushButton3", "Text5",       "Text10",      "Text6",      "Text7",
                           "Text8",       "PushButton1", "PushButton2", "PushButton4"};
    QWidget* widget = Find(login, order[0]);
    for (size_t i = 1; i < std::size(order); ++i) {
        // Labels and frames take no focus, so the walk skips widgets with Qt::NoFocus and compares
        // only the widgets that Tab can reach.
        widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus) widget = widget->nextInFocusChain();
        EXPECT_EQ(widget->objectName(), order[i]);
    }

    auto* password = Find<QLineEdit>(login, "Text7");
    password->setText("s;cret");
    // Six characters give six asterisks on screen, while the setting keeps the plain text,
    // semicolon included.
    EXPECT_EQ(password->displayText(), "******");
    EXPECT_EQ(world.settings.value("MyPassword2"), "s;cret");
    // The other password field hides its text too, while the username field shows it.
    EXPECT_EQ(Find<QLineEdit>(login, "Text3")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QLineEdit>(login, "Text2")->echoMode(), QLineEdit::Normal);
}

TEST(LoginScreen, EnteringAFieldByTabOrMouseSelectsItsWholeTextAndEveryEditIsSaved) {
    GuiWorld world;
    Form1& login = world.windows().form1();
    login.show();
    QApplication::setActiveWindow(&login);
    auto* server = Find<QLineEdit>(login, "Text1");
    auto* port = Find<QLineEdit>(login, "Text9");
    server->setText("db.example");
    port->setText("3307");
    // setText alone stores the values: no focus change or Enter is needed before the settings hold
    // them.
    EXPECT_EQ(world.settings.value("MyServer"), "db.example");
    EXPECT_EQ(world.settings.value("MyPort"), "3307");

    server->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(server, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), port);
    // Entering the port by Tab selects all of its text.
    EXPECT_EQ(port->selectedText(), "3307");

    // A click near the left edge would normally only place the caret; here the field selects its
    // whole text, so the next keystroke replaces it.
    QTest::mouseClick(server, Qt::LeftButton, {}, QPoint(5, server->height() / 2));
    EXPECT_EQ(QApplication::focusWidget(), server);
    EXPECT_EQ(server->selectedText(), "db.example");
    QTest::keyClicks(server, "h");  // typing replaces the selected text
    EXPECT_EQ(server->text(), "h");
    EXPECT_EQ(world.settings.value("MyServer"), "h");

    auto* database2 = Find<QLineEdit>(login, "Text8");
    QTest::mouseClick(database2, Qt::LeftButton);
    QTest::keyClicks(database2, "d");  // each keystroke is saved at once
    EXPECT_EQ(world.settings.value("MyDatabase2"), "d");
    QTest::keyClicks(database2, "b");
    EXPECT_EQ(world.settings.value("MyDatabase2"), "db");
    // Clearing the field stores an empty value rather than keeping the last one.
    database2->clear();
    EXPECT_EQ(world.settings.value("MyDatabase2"), "");
}

TEST(LoginScreen, HelpShowsTheDownloadPageOfTheGuiTools) {
    GuiWorld world;
    Form1& login = world.windows().form1();
    login.show();
    // The box appears while Click runs, so it is expected beforehand; its text, with carriage
    // returns as line breaks, must match exactly.
    world.user.expectMessage(
        "If you cannot establish connection to your database with this program, please go to: "
        "\r\rhttps://downloads.mysql.com/archives/gui/\r\rDownload and install the MySQL GUI "
        "Tools. Use the MySQL Query Browser. Try to connect to the same database (with the same "
        "login information you are using here). This will determine if the login you are using "
        "is correct.\r\r Finally, make sure your host allows a direct connection to your MySQL "
        "database -- not a web based connection, for example.");
    Click(login, "PushButton4");
}

TEST(LoginScreen, ConnectionTestsTellSuccessAndFailureWithTheBusyPointerAround) {
    ScratchDatabase db;
    GuiWorld world;
    Form1& login = world.windows().form1();
    login.show();
    world.enterProfile(Side::One, db.profile());
    world.enterProfile(Side::Two, WithPassword(db.profile(), "wrong"));

    world.user.expectMessage(kConnectionSuccessful);
    Click(login, "PushButton3");
    // Each test click wraps its work in a busy pointer followed by the default one, so the history
    // grows by one pair per click.
    EXPECT_EQ(world.user.pointerHistory(), (std::vector<Pointer>{Pointer::Busy, Pointer::Default}));

    world.user.expectMessage(kCouldNotConnect);
    Click(login, "PushButton1");
    EXPECT_EQ(world.user.pointerHistory(), (std::vector<Pointer>{Pointer::Busy, Pointer::Default,
                                                                 Pointer::Busy, Pointer::Default}));
    // The test buttons never create the tables screen.
    EXPECT_FALSE(world.windows().hasForm2());

    // Empty fields still make a connection string; the open fails.
    world.enterProfile(Side::One, {});
    world.user.expectMessage(kCouldNotConnect);
    Click(login, "PushButton3");
}

TEST(LoginScreen, NextWithAWrongPasswordOnTwoOnlyFlashesTheBusyPointer) {
    ScratchDatabase db;
    db.exec("CREATE TABLE t (i INT)");
    GuiWorld world;
    world.loginAndNext(db.profile(), WithPassword(db.profile(), "wrong"));
    Form1& login = world.windows().form1();
    // Profile two fails, so Next raises no box and shows a single busy/default pair, and the login
    // window stays up.
    EXPECT_TRUE(world.user.boxes().empty());
    EXPECT_EQ(world.user.pointerHistory(), (std::vector<Pointer>{Pointer::Busy, Pointer::Default}));
    EXPECT_TRUE(login.isVisible());
    Form2& tables = world.windows().form2();
    EXPECT_FALSE(tables.isVisible());
    // List one stays empty although database one holds table t, so a failure on side two leaves no
    // half-filled list.
    EXPECT_EQ(tables.list(Side::One).count(), 0);
    EXPECT_EQ(tables.list(Side::Two).count(), 0);
}

TEST(LoginScreen, NextFillsBothListsShowsTheTablesScreenAndHidesTheLogin) {
    ScratchDatabase one;
    ScratchDatabase two;
    one.exec("CREATE TABLE b (i INT)");
    one.exec("CREATE TABLE a (i INT)");
    two.exec("CREATE TABLE c (i INT)");
    GuiWorld world;
    world.loginAndNext(one.profile(), two.profile());
    Form2& tables = world.windows().form2();
    EXPECT_TRUE(tables.isVisible());
    EXPECT_FALSE(world.windows().form1().isVisible());
    // b was created before a, yet a is listed first.
    EXPECT_EQ(tables.list(Side::One).entries(), QStringList({"a", "b"}));
    EXPECT_EQ(tables.list(Side::Two).entries(), QStringList({"c"}));
    EXPECT_EQ(world.user.pointerHistory().back(), Pointer::Default);
}

TEST(LoginScreen, ClosingItEndsTheProgramEvenWithTheTablesScreenLoaded) {
    GuiWorld world;
    Form1& login = world.windows().form1();
    world.windows().form2();
    login.show();
    login.close();
    // One program end is recorded, with false: no operation was running when the window closed.
    EXPECT_EQ(world.programEnds, QList<bool>{false});
}

TEST(LoginScreen, ASaveThatFailsIsToldOnceNotOnEveryKeystroke) {
    GuiWorld world;
    QDir().mkpath(world.settings.filePath());  // a folder where the file should be
    // Each keystroke below tries a save that fails, and the count check afterwards shows that only
    // the first failure raises a box.
    Form1& login = world.windows().form1();
    login.show();
    world.user.expectBoxWhere("one warning about the settings", [](const ScriptedUser::Box& b) {
        return b.icon == Icon::Warning && b.title == "Tablemill";
    });
    auto* user = Find<QLineEdit>(login, "Text2");
    QTest::mouseClick(user, Qt::LeftButton);
    QTest::keyClicks(user, "root");
    EXPECT_EQ(user->text(), "root");
    EXPECT_EQ(world.user.boxes().size(), 1u);
}

TEST(LoginScreen, TheSocketAndTlsModeSavedForAProfileAreUsedWhenItConnects) {
    ScratchDatabase db;
    GuiWorld world;
    Form1& login = world.windows().form1();
    login.show();
    // A server name that resolves nowhere: only the socket can reach the server.
    ConnectionProfile bySocket = db.profile();
    bySocket.server = "no-such-host.invalid";
    world.enterProfile(Side::One, bySocket);
    // The socket is stored after the fields are entered, so the test button must read it when it
    // connects.
    world.store("MySocket", TestServerAddress().socket);
    world.user.expectMessage(kConnectionSuccessful);
    Click(login, "PushButton3");

    // The shared test server offers no TLS, so a profile that requires it cannot connect.
    world.enterProfile(Side::Two, db.profile());
    // Profile two requires TLS through its own key, so profile one's socket connection above is
    // left as it was.
    world.store("MySslMode2", "REQUIRED");
    world.user.expectMessage(kCouldNotConnect);
    Click(login, "PushButton1");
}

namespace {

// Fills the connection options dialog that Ctrl+O opens in the panel of `side`, and presses OK
// (unless `fill` closed it).
void SetOptions(Form1& login, Side side,
                const std::function<void(ConnectionOptionsDialog&)>& fill) {
    // A shortcut works in the active window only.
    login.activateWindow();
    // If the window never becomes active, the ASSERT returns from this helper only, and Ctrl+O is
    // never sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&login));
    bool filled = false;
    // The dialog runs modally inside keyClick, so only a timer firing in the dialog's own event
    // loop can reach it; every 10 ms it looks for the active modal widget.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<ConnectionOptionsDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // Stopping before fill runs keeps the timer from entering again while fill processes its
        // own events.
        poll.stop();
        fill(*dialog);
        filled = true;
        // A fill that already closed the dialog, such as one pressing Cancel, is not accepted
        // afterwards.
        if (dialog->isVisible()) dialog->accept();
    });
    poll.start(10);
    QWidget* database = login.field(side, ProfileField::Database);
    database->setFocus();
    QTest::keyClick(database, Qt::Key_O, Qt::ControlModifier);
    // filled stays false if Ctrl+O opened no dialog before keyClick returned.
    EXPECT_TRUE(filled);
}

}  // namespace

TEST(LoginScreen, ConnectionOptionsReachASocketAndAnSshTunnelAndThePanelsSaySo) {
    const QString socket = TestServerAddress().socket;
    // Without a socket the first profile could not reach the server through the socket, so the
    // test is skipped.
    if (socket.isEmpty()) GTEST_SKIP() << "the test server has no socket";
    SshServer ssh;
    GuiWorld world;
    ScratchDatabase one(QStringLiteral("o1"));
    ScratchDatabase two(QStringLiteral("o2"));
    two.exec("CREATE TABLE through_ssh (i INT)");
    Form1& login = world.windows().form1();
    login.show();
    world.enterProfile(Side::One, one.profile());
    world.enterProfile(Side::Two, two.profile());
    SetOptions(login, Side::One, [&](ConnectionOptionsDialog& d) {
        d.field(ProfileField::Socket)->setText(socket);
        d.compression()->setChecked(true);
    });
    SetOptions(login, Side::Two, [&](ConnectionOptionsDialog& d) {
        d.field(ProfileField::SshHost)->setText(QStringLiteral("127.0.0.1"));
        d.field(ProfileField::SshPort)->setText(QString::number(ssh.port()));
        d.field(ProfileField::SshUser)->setText(ssh.user());
        d.field(ProfileField::SshKey)->setText(ssh.clientKey());
    });
    EXPECT_EQ(world.settings.value("MySocket"), socket);
    EXPECT_EQ(world.settings.value("MyCompress"), "1");
    // Profile two's SSH key is kept under its own key, which ends in 2.
    EXPECT_EQ(world.settings.value("MySshKey2"), ssh.clientKey());
    // Profile one was given no SSH host, so nothing is stored for it.
    EXPECT_EQ(world.settings.value("MySshHost"), "<absent>");
    EXPECT_EQ(Find<QGroupBox>(login, "Frame1")->title(), "MySQL #1 Login - socket " + socket);
    EXPECT_TRUE(Find<QGroupBox>(login, "Frame2")
                    ->title()
                    .endsWith(" - SSH via " + ssh.user() + "@127.0.0.1"));
    // With a socket set, profile one's server field is disabled.
    EXPECT_FALSE(login.field(Side::One, ProfileField::Server)->isEnabled());

    // The three answers are used in order: profile one's test succeeds; profile two's tunnel first
    // asks whether to trust the unknown SSH host, answered Yes, and then succeeds.
    world.user.expectMessage(kConnectionSuccessful);
    world.user.expectBoxWhere(
        "the question to trust the SSH host",
        [](const ScriptedUser::Box& b) { return b.text.contains("is not known yet"); },
        Answer::Yes);
    world.user.expectMessage(kConnectionSuccessful);
    Click(login, "PushButton3");
    Click(login, "PushButton1");
    Click(login, "PushButton2");
    // Next lists database two through the tunnel, so its only table shows on side two.
    EXPECT_EQ(world.windows().form2().list(Side::Two).entries(), QStringList({"through_ssh"}));
}

TEST(LoginScreen, EnterPressesTheFocusedButtonAndThePanelsTellOfTheirOptions) {
    ScratchDatabase db;
    GuiWorld world;
    Form1& login = world.windows().form1();
    login.show();
    world.enterProfile(Side::One, db.profile());
    for (const char* panel : {"Frame1", "Frame2"}) {
        // Each frame's tooltip points to the options dialog and its shortcut.
        const QString tip = Find<QGroupBox>(login, panel)->toolTip();
        EXPECT_TRUE(tip.contains("Connection options") && tip.contains("Ctrl+O"))
            << tip.toStdString();
    }

    world.user.expectMessage(kConnectionSuccessful);
    auto* test = Find<QPushButton>(login, "PushButton3");
    test->setFocus();
    QTest::keyClick(test, Qt::Key_Return);
    // No expectation is left over, so Enter on the focused test button pressed it and raised the
    // success message.
    EXPECT_EQ(world.user.pendingExpectations(), 0) << "Enter did not press the button";

    // In the options dialog Enter presses the focused Cancel, not OK: nothing is kept.
    SetOptions(login, Side::One, [](ConnectionOptionsDialog& d) {
        // A host is typed so that a save would show; Cancel must throw it away.
        d.field(ProfileField::SshHost)->setText(QStringLiteral("dbjump"));
        auto* buttons = d.findChild<QDialogButtonBox*>();
        QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    });
    // Cancel kept nothing, so no SSH host was stored for profile one.
    EXPECT_EQ(world.settings.value("MySshHost"), "<absent>");
}

TEST(MessageBoxDefault, TheSshTrustQuestionDefaultsToNoAndTheOverwriteQuestionToYes) {
    QMessageBox trust;
    SetUpMessageBox(trust, TrustHostQuestion("dbjump (10.0.0.1:22)", "ssh-ed25519 SHA256:x"),
                    kAppTitle, Buttons::YesNo, Icon::Warning);
    // The trust question defaults to No, so Enter on that box does not trust the host, while the
    // overwrite question defaults to Yes.
    EXPECT_EQ(trust.defaultButton(), trust.button(QMessageBox::No));
    QMessageBox overwrite;
    SetUpMessageBox(overwrite, "Would you like to overwrite t?", "Overwrite?", Buttons::YesNo,
                    Icon::None);
    EXPECT_EQ(overwrite.defaultButton(), overwrite.button(QMessageBox::Yes));
}
