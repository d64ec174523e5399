#pragma once

#include <QString>

#include "app/MainWindow.h"
#include "connection/ConnectionProfile.h"
#include "connection/ProfileSettings.h"
#include "connection/SettingsNotice.h"

class QLineEdit;

namespace tablemill {

class Windows;

inline const QString kGuiToolsDownloadPage =
    QStringLiteral("https://downloads.mysql.com/archives/gui/");

// The text of the login screen's "Help".
QString LoginHelpText();

// The login screen: the two connection profiles, their connection tests, "Help" and "Next >".
// Its ten text boxes are the live profiles: every operation reads them when it connects, and
// every edit is saved at once.
class Form1 : public MainWindow, public ProfileSource {
    Q_OBJECT

  public:
    explicit Form1(Windows& windows);

    ConnectionProfile profile(Side side) const override;
    QLineEdit* field(Side side, ProfileField field) const;

    // The load of the login screen: the start-up sequence.
    void Form_Load();
    // Start-up steps that belong to this window.
    using MainWindow::loadHandCursor;
    void restoreProfiles();

    void PushButton1_Click();  // "Test Connection" of profile #2
    void PushButton2_Click();  // "Next >"
    void PushButton3_Click();  // "Test Connection" of profile #1
    void PushButton4_Click();  // "Help"

    // "Connection options..." of a panel (its context menu, or Ctrl+O inside it).
    void openConnectionOptions(Side side);

  private:
    // The panel's caption says when a socket or an SSH tunnel carries the connection, and the
    // server and port fields are greyed while a socket makes them unused.
    void showRoute(Side side);
    void saveField(Side side, ProfileField field, const QString& text);

    // Says once per run when the settings cannot be read or saved.
    SettingsNotice settingsNotice_;
};

}  // namespace tablemill
