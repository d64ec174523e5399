/*
 * The login screen. Its controls come from the twip layout below, and each profile field writes
 * its value to the settings as it changes. Each panel carries a Connection options action that
 * opens the dialog and refreshes the panel's caption. Windows calls Form_Load, which runs the
 * start-up sequence; that sequence calls restoreProfiles to fill the fields and may press Next
 * itself. Next probes both profiles, lists their tables into the tables screen, shows it and hides
 * this window.
 */
#include "Form1.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>

#include "ConnectionOptionsDialog.h"

#include "app/ErrorTrap.h"
#include "app/FormLayout.h"
#include "app/HoverPointer.h"
#include "app/LocationTexts.h"
#include "app/StartUp.h"
#include "app/Windows.h"
#include "connection/ConnectionTest.h"
#include "connection/SettingsStore.h"
#include "connection/SshTunnels.h"
#include "tables/Form2.h"
#include "tables/MySQLTables.h"

namespace tablemill {

namespace {

using K = ControlKind;

// The login screen as laid out in twips, in creation order.
constexpr ControlLayout kControls[] = {
    {"PushButton4", K::PushButton, nullptr, "Help", 120, 120, 7800, 405, 25},
    {"Frame2", K::Frame, nullptr, "MySQL #2 Login (Note: Login can be same as #1)", 120, 3600, 7800,
     2865, 18},
    {"Text10", K::TextBox, "Frame2", nullptr, 6480, 360, 1080, 345, 7},
    {"Text8", K::TextBox, "Frame2", nullptr, 1320, 1800, 6255, 345, 10},
    {"Text7", K::TextBox, "Frame2", nullptr, 1320, 1320, 6255, 345, 9},
    {"Text6", K::TextBox, "Frame2", nullptr, 1320, 840, 6255, 345, 8},
    {"Text5", K::TextBox, "Frame2", nullptr, 1320, 360, 4575, 345, 6},
    {"PushButton1", K::PushButton, "Frame2", "Test Connection", 240, 2280, 7300, 405, 11},
    {"Label10", K::Label, "Frame2", "Port:", 6000, 405, 495, 255, 24},
    {"Label8", K::Label, "Frame2", "Password:", 240, 1365, 1095, 255, 22},
    {"Label7", K::Label, "Frame2", "Database:", 240, 1845, 975, 255, 21},
    {"Label6", K::Label, "Frame2", "Server:", 240, 405, 1095, 255, 20},
    {"Label5", K::Label, "Frame2", "Username:", 240, 885, 1095, 255, 19},
    {"Frame1", K::Frame, nullptr, "MySQL #1 Login", 120, 630, 7800, 2865, 13},
    {"Text9", K::TextBox, "Frame1", nullptr, 6480, 360, 1080, 345, 1},
    {"Text1", K::TextBox, "Frame1", nullptr, 1320, 360, 4575, 345, 0},
    {"Text2", K::TextBox, "Frame1", nullptr, 1320, 840, 6255, 345, 2},
    {"Text3", K::TextBox, "Frame1", nullptr, 1320, 1320, 6255, 345, 3},
    {"Text4", K::TextBox, "Frame1", nullptr, 1320, 1800, 6255, 345, 4},
    {"PushButton3", K::PushButton, "Frame1", "Test Connection", 240, 2280, 7300, 405, 5},
    {"Label9", K::Label, "Frame1", "Port:", 6000, 405, 495, 255, 23},
    {"Label1", K::Label, "Frame1", "Username:", 240, 885, 1095, 255, 17},
    {"Label2", K::Label, "Frame1", "Server:", 240, 405, 1095, 255, 16},
    {"Label3", K::Label, "Frame1", "Database:", 240, 1845, 975, 255, 15},
    {"Label4", K::Label, "Frame1", "Password:", 240, 1365, 1095, 255, 14},
    {"PushButton2", K::PushButton, nullptr, "Next >", 120, 6600, 7800, 405, 12},
};

// 8040 = 120 + 7800 + 120, the controls' width with equal margins; 7125 = 6600 + 405 + 120, the
// Next button's bottom plus the same margin.
constexpr int kClientWidth = 8040;
constexpr int kClientHeight = 7125;

// The field of each profile value, profile #1 then #2.
const char* FieldName(Side side, ProfileField field) {
    // Indexed by the field's numeric value. The entries follow the labels beside each box, Server,
    // Username, Password, Database, Port, so Text1 is Server and Text9 is Port; only the five
    // login fields have an entry.
    static const char* const kOne[] = {"Text1", "Text2", "Text3", "Text4", "Text9"};
    static const char* const kTwo[] = {"Text5", "Text6", "Text7", "Text8", "Text10"};
    const auto index = static_cast<int>(field);
    return side == Side::One ? kOne[index] : kTwo[index];
}

const char* FrameName(Side side) {
    return side == Side::One ? "Frame1" : "Frame2";
}

// The panels' only sign of their connection options; their fields show it too.
const QString kPanelToolTip = QStringLiteral(
    "Connection options (Unix socket, TLS, compression, SSH tunnel): right-click this panel, or "
    "press Ctrl+O in it.");

// The five fields each panel has on screen; the other options live only in the settings and the
// dialog.
constexpr ProfileField kFields[] = {ProfileField::Server, ProfileField::User,
                                    ProfileField::Password, ProfileField::Database,
                                    ProfileField::Port};

}  // namespace

QString LoginHelpText() {
    // Two carriage returns separate the paragraphs of the message box.
    const QString twoReturns = QStringLiteral("\r\r");
    return QStringLiteral(
               "If you cannot establish connection to your database with this program, please go "
               "to: ") +
           twoReturns + kGuiToolsDownloadPage + twoReturns +
           QStringLiteral(
               "Download and install the MySQL GUI Tools. Use the MySQL Query Browser. Try to "
               "connect to ") +
           QStringLiteral(
               "the same database (with the same login information you are using here). This "
               "will determine if ") +
           QStringLiteral("the login you are using is correct.") + twoReturns +
           QStringLiteral(
               " Finally, make sure your host allows a direct connection to your MySQL database "
               "-- not a web based connection, for example.");
}

Form1::Form1(Windows& windows)
    : MainWindow(windows, QStringLiteral("Form1"), {}, kClientWidth, kClientHeight, kControls),
      settingsNotice_(ui(), windows.settings()) {
    // textChanged also fires on setText, so restoring the profiles writes each restored value back
    // to the settings too.
    for (Side side : {Side::One, Side::Two}) {
        for (ProfileField f : kFields) {
            connect(field(side, f), &QLineEdit::textChanged, this,
                    [this, side, f](const QString& text) { saveField(side, f, text); });
        }
    }
    // Shown as asterisks, stored and sent in clear.
    for (QLineEdit* password :
         {field(Side::One, ProfileField::Password), field(Side::Two, ProfileField::Password)}) {
        password->setEchoMode(QLineEdit::Password);
        // Character 42 is the asterisk, so the mask is asterisks whatever the style would draw by
        // default.
        password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }

    onClick("PushButton1", [this] { PushButton1_Click(); });
    onClick("PushButton2", [this] { PushButton2_Click(); });
    onClick("PushButton3", [this] { PushButton3_Click(); });
    onClick("PushButton4", [this] { PushButton4_Click(); });
    hover_->addResetSurface(this);
    for (const char* surface : {"Frame1", "Frame2", "Text1", "Text2", "Text3", "Text4", "Text5",
                                "Text6", "Text7", "Text8"})
        hover_->addResetSurface(control(surface));
    // WidgetWithChildrenShortcut limits Ctrl+O to the panel that holds the focus, so the two
    // panels' identical shortcuts do not clash and each opens its own profile's options.
    for (Side side : {Side::One, Side::Two}) {
        // A menu and a key of the panel itself: the login screen's layout stays as it is.
        auto* options =
            new QAction(QStringLiteral("Connection options..."), control(FrameName(side)));
        options->setObjectName(side == Side::One ? QStringLiteral("ConnectionOptions1")
                                                 : QStringLiteral("ConnectionOptions2"));
        options->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
        options->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(options, &QAction::triggered, this, [this, side] { openConnectionOptions(side); });
        control(FrameName(side))->addAction(options);
        // ActionsContextMenu turns the panel's actions into its right-click menu.
        control(FrameName(side))->setContextMenuPolicy(Qt::ActionsContextMenu);
        control(FrameName(side))->setToolTip(kPanelToolTip);
        // A server starting with "/" changes the caption, so the caption is refreshed on every
        // edit of the server box.
        connect(field(side, ProfileField::Server), &QLineEdit::textChanged, this,
                [this, side] { showRoute(side); });
    }
    control("Text1")->setFocus();
}

// The dialog is modal and lives on the stack; Cancel returns before anything is saved, and OK
// reports the outcome of the write through the settings notice.
void Form1::openConnectionOptions(Side side) {
    ConnectionOptionsDialog dialog(windows_.settings(), side, this);
    if (dialog.exec() != QDialog::Accepted) return;
    settingsNotice_.saved(dialog.save());
    showRoute(side);
}

// Rebuilds the panel caption from its fixed title plus the route, and disables server and port
// while a socket is set. With socket /run/mysqld/mysqld.sock both boxes grey out and their tip
// names that path; clearing the socket enables them and empties the tips.
void Form1::showRoute(Side side) {
    auto* frame = static_cast<QGroupBox*>(control(FrameName(side)));
    const ConnectionProfile p = profile(side);
    const QString base = side == Side::One ? QStringLiteral("MySQL #1 Login")
                                           : QStringLiteral(
                                                 "MySQL #2 Login (Note: Login can be "
                                                 "same as #1)");
    frame->setTitle(base + RouteCaption(p));
    const bool socket = !p.socket.isEmpty();
    for (ProfileField f : {ProfileField::Server, ProfileField::Port}) {
        field(side, f)->setEnabled(!socket);
        field(side, f)->setToolTip(socket ? QStringLiteral("Not used: the connection goes "
                                                           "through the socket %1.")
                                                .arg(p.socket)
                                          : QString());
    }
}

// Looks a box up by its layout name; the layout gives every one of these names the TextBox kind.
QLineEdit* Form1::field(Side side, ProfileField f) const {
    return static_cast<QLineEdit*>(control(FieldName(side, f)));
}

ConnectionProfile Form1::profile(Side side) const {
    // The login screen's fields, and the socket and TLS options that only the settings hold.
    return WithStoredOptions(
        {field(side, ProfileField::Server)->text(), field(side, ProfileField::User)->text(),
         field(side, ProfileField::Password)->text(), field(side, ProfileField::Database)->text(),
         field(side, ProfileField::Port)->text()},
        windows_.settings(), side);
}

// Called on every keystroke, so each change is saved at once and a failed write shows at once.
void Form1::saveField(Side side, ProfileField f, const QString& text) {
    settingsNotice_.saved(SaveProfileField(windows_.settings(), side, f, text));
}

void Form1::Form_Load() {
    StartUpSequence(windows_);
}

// The notice checks the settings before any field is filled. The captions are set explicitly
// afterwards, because a server box that receives no new text never fires its change signal.
void Form1::restoreProfiles() {
    settingsNotice_.checkAtStartUp();
    RestoreProfiles(windows_.settings(), [this](Side side, ProfileField f, const QString& value) {
        field(side, f)->setText(value);
    });
    showRoute(Side::One);
    showRoute(Side::Two);
}

// PushButton3 sits in Frame1, so it tests profile #1; PushButton1 sits in Frame2 and tests #2.
void Form1::PushButton3_Click() {
    TestConnection(ui(), *this, Side::One);
}

void Form1::PushButton1_Click() {
    TestConnection(ui(), *this, Side::Two);
}

void Form1::PushButton4_Click() {
    ErrorTrap trap(ui(), location::kForm1Help);
    const QString text = LoginHelpText();
    trap.step(114, [&] { ui().messageBox(text, kAppTitle, Buttons::Ok, Icon::None); });
}

// The tunnel scope lives until the function returns, so the probes and both listings share it.
void Form1::PushButton2_Click() {
    using enum ConnectionStringStyle;
    ErrorTrap trap(ui(), location::kForm1Next);
    // One SSH connection per profile for the probes and listings, and a new host key is put to
    // the person here.
    const SshTunnelScope tunnels(&ui());
    trap.step(100, [&] { ui().setPointer(Pointer::Busy); });
    // Touching the lists creates the tables screen, hidden, the first time.
    const bool reachable = trap.test(102, [&] {
        return CanConnectToMySQL(windows_.form2().list(Side::One),
                                 connectionString(Side::One, Standard));
    }) && trap.test(104, [&] {
        return CanConnectToMySQL(windows_.form2().list(Side::Two),
                                 connectionString(Side::Two, Standard));
    });
    if (reachable) {
        trap.step(106, [&] {
            AddTablesToMySQLList(ui(), windows_.form2().list(Side::One),
                                 connectionString(Side::One, Standard), Side::One);
        });
        trap.step(108, [&] {
            AddTablesToMySQLList(ui(), windows_.form2().list(Side::Two),
                                 connectionString(Side::Two, Standard), Side::Two);
        });
        trap.step(110, [&] { windows_.form2().show(); });
        trap.step(112, [&] { hide(); });
    }
    // Reached on both paths, after a failed probe or a finished listing, to end the busy pointer.
    trap.step(114, [&] { ui().setPointer(Pointer::Default); });
}

}  // namespace tablemill
