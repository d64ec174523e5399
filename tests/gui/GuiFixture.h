#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include "ScriptedUser.h"
#include "TempSettings.h"
#include "app/Windows.h"
#include "connection/ConnectionProfile.h"

namespace tablemill::test {

// The program's windows over a private settings folder and program folder, with a scripted
// user answering every box (unless `scripted` is false: then the windows keep their own Qt
// boxes and pointers), and the draw, browser, splash pause and program end recorded.
class GuiWorld {
  public:
    explicit GuiWorld(bool scripted = true);
    ~GuiWorld();

    Windows& windows() { return *windows_; }
    QString programFolder() const { return programFolder_.path(); }
    // Writes a file under the program folder (folders created as needed).
    void writeProgramFile(const QString& relativePath, const QByteArray& content);
    // Stores a key of the program's section before the windows read it.
    void store(const QString& key, const QString& value);
    // Stores both profiles as the login screen would have saved them.
    void storeProfiles(const ConnectionProfile& one, const ConnectionProfile& two);
    // Types a profile into the login screen's fields.
    void enterProfile(Side side, const ConnectionProfile& profile);
    // Shows the login screen, enters both profiles and clicks "Next >".
    void loginAndNext(const ConnectionProfile& one, const ConnectionProfile& two);

    ScriptedUser user;
    TempSettings settings;
    int homePageDraw = 1;
    QList<QUrl> openedUrls;
    QList<double> pauses;
    std::function<void()> duringPause;
    QList<bool> programEnds;  // one entry per end, true when an operation was running

  private:
    QTemporaryDir programFolder_;
    std::unique_ptr<Windows> windows_;
};

ConnectionProfile WithPassword(ConnectionProfile profile, const QString& password);

// The child of `root` with this object name; fails the test when there is none.
template <typename T = QWidget>
T* Find(QWidget& root, const char* name) {
    T* widget = root.findChild<T*>(QLatin1String(name));
    if (!widget) ADD_FAILURE() << "no control named " << name;
    return widget;
}

// A left click in the middle of a visible control.
void Click(QWidget& root, const char* name);
// A left click on entry `row` of a visible list view (toggles its selected flag).
void ClickEntry(QWidget& root, const char* listName, int row);

}  // namespace tablemill::test
