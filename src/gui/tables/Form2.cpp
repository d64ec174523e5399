/*
 * Builds the tables screen from a twips layout table, connects each button to its handler and runs
 * the screen's actions. The constructor gives each list view the model and selection of the form's
 * own TableList, adds the shared send choices and a stop item to both lists' menus, and sends
 * every click through a lambda that first clears the bar's text. A send blocks inside send() while
 * SendOffThread keeps the event loop running, and the stop item is visible only for that span.
 * Show and move events reapply the height rule once the window system has added its frame.
 */
#include "Form2.h"

#include <QAction>
#include <QListView>
#include <QProgressBar>
#include <QShortcut>

#include "SendChoices.h"
#include "SendOffThread.h"
#include "app/AppIcon.h"
#include "app/ErrorTrap.h"
#include "app/FormLayout.h"
#include "app/HoverPointer.h"
#include "app/LocationTexts.h"
#include "app/Twips.h"
#include "app/WindowHelpers.h"
#include "app/Windows.h"
#include "connection/Form1.h"
#include "tables/SendTables.h"
#include "tables/TableOperations.h"

namespace tablemill {

namespace {

using K = ControlKind;

// The tables screen as laid out in twips, in creation order.
constexpr ControlLayout kControls[] = {
    {"Frame1", K::Frame, nullptr, "MySQL #1 Tables", 120, 120, 3840, 4215, 3},
    {"List1", K::List, "Frame1", nullptr, 240, 360, 3330, 1635, 1},
    {"PushButton1", K::PushButton, "Frame1", "Select All", 240, 2100, 1600, 400, 4},
    {"PushButton2", K::PushButton, "Frame1", "Deselect All", 1960, 2100, 1600, 400, 5},
    {"PushButton3", K::PushButton, "Frame1", "Send Table(s) to MySQL #2", 240, 2600, 3330, 400, 6},
    {"PushButton4", K::PushButton, "Frame1", "Delete Table(s)", 240, 3100, 3330, 400, 7},
    {"PushButton5", K::PushButton, "Frame1", "Rename Table", 240, 3600, 3330, 400, 8},
    {"fraTables", K::Frame, nullptr, "MySQL #2 Tables", 4080, 120, 3840, 4215, 2},
    {"List2", K::List, "fraTables", nullptr, 240, 360, 3330, 1635, 0},
    {"PushButton6", K::PushButton, "fraTables", "Select All", 240, 2100, 1600, 400, 9},
    {"PushButton7", K::PushButton, "fraTables", "Deselect All", 1960, 2100, 1600, 400, 10},
    {"PushButton8", K::PushButton, "fraTables", "Send Table(s) to MySQL #1", 240, 2600, 3330, 400,
     11},
    {"PushButton9", K::PushButton, "fraTables", "Delete Table(s)", 240, 3100, 3330, 400, 12},
    {"PushButton10", K::PushButton, "fraTables", "Rename Table", 240, 3600, 3330, 400, 13},
    {"PushButton11", K::PushButton, nullptr, "< Back", 120, 4980, 3840, 405, 14},
    {"ProgressBar1", K::ProgressBar, nullptr, nullptr, 120, 4455, 7800, 405, 15},
    {"PushButton12", K::PushButton, nullptr, "Help", 4080, 4980, 3840, 405, 16},
};

// The client area in twips, handed to MainWindow; once the window is shown, applyHeightRule
// replaces the height with one derived from the bottom of "< Back".
constexpr int kClientWidth = 8040;
constexpr int kClientHeight = 5520;

using Handler = void (Form2::*)();

// Pairs a button's name in kControls with the member function that its click runs.
struct ButtonHandler {
    const char* name;
    Handler handler;
};

// One entry for each of the twelve push buttons; the constructor walks this table instead of
// making twelve separate connections.
constexpr ButtonHandler kHandlers[] = {
    {"PushButton1", &Form2::PushButton1_Click},   {"PushButton2", &Form2::PushButton2_Click},
    {"PushButton3", &Form2::PushButton3_Click},   {"PushButton4", &Form2::PushButton4_Click},
    {"PushButton5", &Form2::PushButton5_Click},   {"PushButton6", &Form2::PushButton6_Click},
    {"PushButton7", &Form2::PushButton7_Click},   {"PushButton8", &Form2::PushButton8_Click},
    {"PushButton9", &Form2::PushButton9_Click},   {"PushButton10", &Form2::PushButton10_Click},
    {"PushButton11", &Form2::PushButton11_Click}, {"PushButton12", &Form2::PushButton12_Click},
};

}  // namespace

Form2::Form2(Windows& windows)
    : MainWindow(windows, QStringLiteral("Form2"), Qt::WindowMinimizeButtonHint, kClientWidth,
                 kClientHeight, kControls) {
    // Each view shows the TableList's own model and selection, so the selection that the buttons
    // and sends read is exactly what the user sees; Qt does not delete a selection model that gets
    // replaced, so the view's first one is deleted here.
    for (Side side : {Side::One, Side::Two}) {
        QListView* listView = view(side == Side::One ? "List1" : "List2");
        QItemSelectionModel* ownSelection = listView->selectionModel();
        listView->setModel(list(side).model());
        listView->setSelectionModel(list(side).selectionModel());
        delete ownSelection;
    }
    // One SendChoices serves both lists, so a choice ticked in either list's menu applies to both
    // Send buttons.
    sendChoices_ = std::make_unique<SendChoices>(windows.settings(), *this);
    sendChoices_->addTo(*view("List1"));
    sendChoices_->addTo(*view("List2"));
    ownUi_.setProgressBar(static_cast<QProgressBar*>(control("ProgressBar1")));
    for (const ButtonHandler& button : kHandlers) {
        const Handler handler = button.handler;
        // The member pointer is copied into the lambda; capturing the loop variable by reference
        // would leave it dangling once the loop ends.
        onClick(button.name, [this, handler] {
            // The last send's outcome stays on the bar until the next action.
            showOnBar(QString());
            (this->*handler)();
        });
    }
    // Escape, and an item of each list's menu shown only meanwhile, stop a running send.
    stopSend_ = new QAction(QStringLiteral("Stop the send"), this);
    // Added to both views, the action appears in their action-based context menus only while
    // send() has made it visible.
    stopSend_->setObjectName(QStringLiteral("StopSend"));
    stopSend_->setVisible(false);
    connect(stopSend_, &QAction::triggered, this, [this] { windows_.stopSend(); });
    for (const char* list : {"List1", "List2"}) view(list)->addAction(stopSend_);
    // A window shortcut, so Escape reaches stopSend whichever control has focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { windows_.stopSend(); });
    // A list's items are drawn on its viewport, not on the list widget, so both viewports are
    // added alongside the window, the frames and the lists.
    hover_->addResetSurface(this);
    for (const char* surface : {"Frame1", "fraTables", "List1", "List2"})
        hover_->addResetSurface(control(surface));
    hover_->addResetSurface(view("List1")->viewport());
    hover_->addResetSurface(view("List2")->viewport());
}

// The views go before the lists whose models they show.
Form2::~Form2() {
    // Members such as list1_ and list2_ are destroyed after this body, but QObject children only
    // later in ~QWidget; without these deletes the views would outlive their models.
    delete control("List1");
    delete control("List2");
}

QProgressBar* Form2::progressBar() const {
    return static_cast<QProgressBar*>(control("ProgressBar1"));
}

void Form2::showOnBar(const QString& text) {
    // The bar shows no text of its own (no percentage), only what a send tells.
    progressBar()->setFormat(text);
    progressBar()->setTextVisible(!text.isEmpty());
}

void Form2::send(Side source) {
    // SendOffThread returns only once the send has ended, so the stop item is hidden exactly when
    // nothing is left to stop. Its report is dropped here because the outcome has already reached
    // the bar through showStatus.
    stopSend_->setVisible(true);
    // The login screen is passed as the profile source, and SendOffThread snapshots its fields
    // before the thread starts.
    SendOffThread(windows_, ui(), windows_.form1(), list1_, list2_, source, sendChoices_->options(),
                  [this](const QString& text) { showOnBar(text); });
    stopSend_->setVisible(false);
}

QListView* Form2::view(const char* name) const {
    return static_cast<QListView*>(control(name));
}

void Form2::Form_Load() {
    UseSystemFaceColors(*this);
    setWindowIcon(AppIcon());
    CenterForm(*this);
    loadHandCursor();
    setWindowTitle(kAppTitle);
    applyHeightRule();
}

// frameExtra is what the window system adds, the outer height minus the client height. Example: if
// TwipsToPixelsY turns 5385 + 580 = 5965 twips into 398 pixels and the frame adds 30, the client
// height becomes 368.
void Form2::applyHeightRule() {
    const int frameExtra = frameGeometry().height() - height();
    const int clientHeight = TwipsToPixelsY(kBackButtonBottom + kBottomMargin) - frameExtra;
    // Setting the height only when it differs avoids a resize every time a move event reapplies
    // the rule.
    if (clientHeight != height()) setFixedHeight(clientHeight);
}

void Form2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyHeightRule();
}

// The window system reports the title bar's height once the window is framed, with a move.
void Form2::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Moves before the window is shown are skipped; showEvent applies the rule at that point.
    if (isVisible()) applyHeightRule();
}

// Select All and Deselect All pass the list and its side to SetAllSelected, with true or false.
void Form2::PushButton1_Click() {
    SetAllSelected(ui(), list1_, Side::One, true);
}

void Form2::PushButton2_Click() {
    SetAllSelected(ui(), list1_, Side::One, false);
}

void Form2::PushButton6_Click() {
    SetAllSelected(ui(), list2_, Side::Two, true);
}

void Form2::PushButton7_Click() {
    SetAllSelected(ui(), list2_, Side::Two, false);
}

void Form2::PushButton3_Click() {
    send(Side::One);
}

void Form2::PushButton8_Click() {
    send(Side::Two);
}

// Delete and rename take the login screen as their profile source, so each connects with the text
// boxes' current values.
void Form2::PushButton4_Click() {
    DeleteTables(ui(), windows_.form1(), list1_, Side::One);
}

void Form2::PushButton9_Click() {
    DeleteTables(ui(), windows_.form1(), list2_, Side::Two);
}

void Form2::PushButton5_Click() {
    RenameTable(ui(), windows_.form1(), list1_, Side::One);
}

void Form2::PushButton10_Click() {
    RenameTable(ui(), windows_.form1(), list2_, Side::Two);
}

void Form2::PushButton11_Click() {
    ErrorTrap trap(ui(), location::kForm2Back);
    // The login screen is shown before this window hides, so a main window stays on screen
    // throughout.
    trap.step(100, [&] { windows_.form1().show(); });
    trap.step(102, [&] { hide(); });
}

QString TablesHelpText() {
    return QStringLiteral("Questions? Please contact Team Brindlewick at ") + kContactPage;
}

void Form2::PushButton12_Click() {
    ErrorTrap trap(ui(), location::kForm2Help);
    trap.step(100, [&] { ui().messageBox(TablesHelpText(), kAppTitle, Buttons::Ok, Icon::None); });
}

}  // namespace tablemill
