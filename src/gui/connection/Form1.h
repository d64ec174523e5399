#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include "app/QtUserInterface.h"
#include "connection/ConnectionProfile.h"
#include "connection/ProfileSettings.h"

class QLineEdit;
class QPushButton;

namespace tablemill {

class HoverPointer;
class Windows;

inline const QString kGuiToolsDownloadPage = QStringLiteral("https://downloads.mysql.com/archives/gui/");

// The text of the login screen's "Help".
QString LoginHelpText();

// The login screen: the two connection profiles, their connection tests, "Help" and "Next >".
// Its ten text boxes are the live profiles: every operation reads them when it connects, and
// every edit is saved at once.
class Form1 : public QWidget, public ProfileSource {
    Q_OBJECT

  public:
    explicit Form1(Windows& windows);

    ConnectionProfile profile(Side side) const override;
    QLineEdit* field(Side side, ProfileField field) const;

    // Answers the window's boxes and shows its pointer (the windows' own, unless injected).
    UserInterface& ui();

    // The load of the login screen: the start-up sequence.
    void Form_Load();
    // Start-up steps that belong to this window.
    void loadHandCursor();
    void restoreProfiles();

    void PushButton1_Click();  // "Test Connection" of profile #2
    void PushButton2_Click();  // "Next >"
    void PushButton3_Click();  // "Test Connection" of profile #1
    void PushButton4_Click();  // "Help"

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QWidget* control(const char* name) const { return controls_.value(QLatin1String(name)); }
    void connectButton(const char* name, void (Form1::*handler)());
    void saveField(Side side, ProfileField field, const QString& text);

    Windows& windows_;
    QHash<QString, QWidget*> controls_;
    QtUserInterface ownUi_;
    HoverPointer* hover_;
    // While restoring from a store that could not be read, the defaults are not written back
    // over it.
    bool holdSaves_ = false;
};

}  // namespace tablemill
