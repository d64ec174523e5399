#pragma once

#include <QString>
#include <memory>

#include "app/MainWindow.h"
#include "connection/ConnectionProfile.h"
#include "tables/TableList.h"

class QAction;
class QListView;
class QProgressBar;

namespace tablemill {

class SendChoices;
class Windows;

inline const QString kContactPage = QStringLiteral("https://www.brindlewick.example/contact");

// The text of the tables screen's "Help".
QString TablesHelpText();

// The tables screen: the tables of both databases side by side, each list with its selection,
// send, delete and rename buttons, the transfer's progress bar, "< Back" and "Help". Each list's
// context menu holds the send choices that both Send buttons use.
class Form2 : public MainWindow {
    Q_OBJECT

  public:
    // Its outer height, title bar included: the bottom of "< Back" plus this margin.
    static constexpr int kBackButtonBottom = 4980 + 405;
    static constexpr int kBottomMargin = 580;

    explicit Form2(Windows& windows);
    ~Form2() override;

    // List1 (profile #1) or List2 (profile #2), exactly as the views show them.
    TableList& list(Side side) { return side == Side::One ? list1_ : list2_; }

    void Form_Load();

    void PushButton1_Click();   // "Select All", #1
    void PushButton2_Click();   // "Deselect All", #1
    void PushButton3_Click();   // "Send Table(s) to MySQL #2"
    void PushButton4_Click();   // "Delete Table(s)", #1
    void PushButton5_Click();   // "Rename Table", #1
    void PushButton6_Click();   // "Select All", #2
    void PushButton7_Click();   // "Deselect All", #2
    void PushButton8_Click();   // "Send Table(s) to MySQL #1"
    void PushButton9_Click();   // "Delete Table(s)", #2
    void PushButton10_Click();  // "Rename Table", #2
    void PushButton11_Click();  // "< Back"
    void PushButton12_Click();  // "Help"

  protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    QListView* view(const char* name) const;
    QProgressBar* progressBar() const;
    void showOnBar(const QString& text);
    // Both Send buttons: the send runs off the window's thread, its progress and then its
    // outcome in the bar's text.
    void send(Side source);
    // The window ends a fixed margin below its bottom row of buttons, whatever the height of
    // the title bar and borders that the window system adds.
    void applyHeightRule();

    TableList list1_;
    TableList list2_;
    std::unique_ptr<SendChoices> sendChoices_;
    QAction* stopSend_ = nullptr;
};

}  // namespace tablemill
