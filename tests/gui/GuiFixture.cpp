/*
 * Builds the GuiWorld that GUI tests run against, plus the control helpers they use. The
 * constructor hands Windows an Environment whose hooks write into the world's public fields, so
 * tests read the opened links, pauses and program ends afterwards. storeProfiles writes settings
 * ahead of the windows reading them, and enterProfile and loginAndNext type into Form1's fields.
 * Click and ClickEntry first require the control to exist and be visible, then click it with
 * QTest.
 */
#include "GuiFixture.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "connection/Form1.h"
#include "connection/ProfileSettings.h"
#include "connection/SettingsStore.h"

namespace tablemill::test {

// The hooks capture this, so they write into this world's fields for as long as windows_ lives.
GuiWorld::GuiWorld(bool scripted) {
    Environment environment;
    environment.programFolder = programFolder_.path();
    environment.settings = &settings.store();
    // When not scripted, no user interface is passed, and the windows fall back to their own
    // boxes.
    environment.userInterface = scripted ? &user : nullptr;
    // homePageDraw is read on each call, so a test may change it after construction.
    environment.drawHomePage = [this] { return homePageDraw; };
    environment.openUrl = [this](const QUrl& url) { openedUrls.append(url); };
    // Each pause is recorded before duringPause runs, which lets a test act while the splash pause
    // is underway.
    environment.pause = [this](double seconds) {
        pauses.append(seconds);
        if (duringPause) duringPause();
    };
    environment.endProgram = [this](bool running) { programEnds.append(running); };
    windows_ = std::make_unique<Windows>(std::move(environment));
}

GuiWorld::~GuiWorld() {
    // This runs before any member is destroyed, so while Windows shuts down, its hooks and
    // settings store still refer to live objects.
    windows_.reset();
}

void GuiWorld::writeProgramFile(const QString& relativePath, const QByteArray& content) {
    const QString path = programFolder_.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed open stops this helper and fails the test, and nothing is written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void GuiWorld::store(const QString& key, const QString& value) {
    settings.store().SaveSetting(kSettingsApplication, kSettingsSection, key, value);
}

// Only these five fields are saved per side. Any other field of the profiles is left unsaved.
void GuiWorld::storeProfiles(const ConnectionProfile& one, const ConnectionProfile& two) {
    for (Side side : {Side::One, Side::Two}) {
        const ConnectionProfile& p = side == Side::One ? one : two;
        SaveProfileField(settings.store(), side, ProfileField::Server, p.server);
        SaveProfileField(settings.store(), side, ProfileField::User, p.user);
        SaveProfileField(settings.store(), side, ProfileField::Password, p.password);
        SaveProfileField(settings.store(), side, ProfileField::Database, p.database);
        SaveProfileField(settings.store(), side, ProfileField::Port, p.port);
    }
}

void GuiWorld::enterProfile(Side side, const ConnectionProfile& profile) {
    Form1& login = windows().form1();
    login.field(side, ProfileField::Server)->setText(profile.server);
    login.field(side, ProfileField::User)->setText(profile.user);
    login.field(side, ProfileField::Password)->setText(profile.password);
    login.field(side, ProfileField::Database)->setText(profile.database);
    login.field(side, ProfileField::Port)->setText(profile.port);
}

void GuiWorld::loginAndNext(const ConnectionProfile& one, const ConnectionProfile& two) {
    Form1& login = windows().form1();
    login.show();
    enterProfile(Side::One, one);
    // Both sides are typed in before the click, so "Next >" sees both profiles.
    enterProfile(Side::Two, two);
    // PushButton2 is the "Next >" button named in the header. show() comes first because Click
    // fails when the control is hidden.
    Click(login, "PushButton2");
}

ConnectionProfile WithPassword(ConnectionProfile profile, const QString& password) {
    profile.password = password;
    return profile;
}

void Click(QWidget& root, const char* name) {
    QWidget* widget = Find(root, name);
    ASSERT_TRUE(widget);
    ASSERT_TRUE(widget->isVisible()) << name << " is not on screen";
    QTest::mouseClick(widget, Qt::LeftButton);
}

void ClickEntry(QWidget& root, const char* listName, int row) {
    auto* view = Find<QListView>(root, listName);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->isVisible()) << listName << " is not on screen";
    // The rect is invalid when the row does not exist. The click lands at the rect's centre in
    // viewport coordinates.
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    ASSERT_TRUE(rect.isValid()) << "no entry " << row << " in " << listName;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

}  // namespace tablemill::test
