/*
 * Puts the settings file into broken states and checks what the store and SettingsNotice do. The
 * states are a folder in its place, a pipe, damaged contents, a parent that cannot be made, no
 * read permission and a read-only folder. Restored gathers every restored field into a map keyed
 * by its settings key. ExpectWarning registers the single warning box a test allows. StartAndEdit
 * drives the same order of start-up check, restore and three saves, so each test sees a whole
 * session. The tests then check the defaults served and what was kept on disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <future>

#include <sys/stat.h>
#include <unistd.h>

#include "ScriptedUser.h"
#include "TempSettings.h"
#include "connection/ProfileSettings.h"
#include "connection/SettingsNotice.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // ASSERT inside a void helper only returns from it; the calling test goes on, with the failure
    // recorded.
    file.write(bytes);
}

QByteArray Read(const QString& path) {
    QFile file(path);
    // A file that cannot be opened yields a visible marker rather than empty bytes, so a failed
    // comparison says why.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QMap<QString, QString> Restored(const SettingsStore& store) {
    QMap<QString, QString> values;
    RestoreProfiles(store, [&](Side side, ProfileField field, const QString& value) {
        // Keys are those of ProfileSettingsKey, such as "MyServer" or "MyPort2", so tests can
        // index the map by them.
        values[ProfileSettingsKey(side, field)] = value;
    });
    return values;
}

// The one warning box of a settings problem whose text holds `fragment`.
void ExpectWarning(ScriptedUser& user, const QString& fragment) {
    // The box must hold the fragment, carry the application title and a warning icon, and offer
    // only OK.
    user.expectBoxWhere(QStringLiteral("settings warning with \"%1\"").arg(fragment),
                        [=](const ScriptedUser::Box& b) {
                            return b.text.contains(fragment) && b.title == kAppTitle &&
                                   b.icon == Icon::Warning && b.buttons == Buttons::Ok;
                        });
}

// At start-up and on three saves: the person hears of the problem exactly once.
void StartAndEdit(ScriptedUser& user, SettingsStore& store) {
    SettingsNotice notice(user, store);
    notice.checkAtStartUp();
    // Restoring sits between the start-up check and the saves, as at start-up.
    Restored(store);
    // Each save's result goes to the notice. The user field is saved as "a" and then "ab", so "ab"
    // is the value later checks expect.
    notice.saved(SaveProfileField(store, Side::One, ProfileField::User, "a"));
    notice.saved(SaveProfileField(store, Side::One, ProfileField::User, "ab"));
    notice.saved(SaveProfileField(store, Side::Two, ProfileField::Port, "3307"));
}

}  // namespace

TEST(SettingsFaults, AFolderWhereTheFileShouldBeIsToldOnceAndTheDefaultsServe) {
    TempSettings settings;
    // mkpath puts a directory at the very path the settings file should take.
    ASSERT_TRUE(QDir().mkpath(settings.filePath()));
    EXPECT_EQ(Restored(settings.store())["MyServer"], "localhost");
    ScriptedUser user;
    ExpectWarning(user, "is not a file");
    StartAndEdit(user, settings.store());
    // The save problem stays set after the edits even though only one box was shown.
    EXPECT_FALSE(settings.store().saveProblem().isEmpty());
}

TEST(SettingsFaults, APipeWhereTheFileShouldBeDoesNotBlockStartUp) {
    TempSettings settings;
    const QByteArray path = QFile::encodeName(settings.filePath());
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    // Restoring runs on another thread and is given 20 s, so an open that blocks on the FIFO fails
    // the test instead of hanging it.
    auto restore = std::async(std::launch::async, [&] { return Restored(settings.store()); });
    if (restore.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        QFile writer(settings.filePath());  // lets the blocked read go, so the test can end
        writer.open(QIODevice::WriteOnly);
        FAIL() << "reading the settings blocked on a pipe";
    }
    // With the pipe unreadable as settings, the default port is served.
    EXPECT_EQ(restore.get()["MyPort2"], "3306");
    EXPECT_FALSE(settings.store().readProblem(kSettingsApplication).isEmpty());
}

TEST(SettingsFaults, ADamagedFileIsReadAsFarAsItCanAndKeptAsACopyOnTheFirstSave) {
    TempSettings settings;
    // The first section header lacks its closing bracket, so MyServer=lost sits in the damaged
    // part, while MyUser=kept follows a well-formed header.
    const QByteArray damaged = "[Tablemill\nMyServer=lost\n[Tablemill]\nMyUser=kept\n";
    Write(settings.filePath(), damaged);
    ::chmod(QFile::encodeName(settings.filePath()).constData(), 0600);
    EXPECT_EQ(Restored(settings.store())["MyUser"], "kept");
    ScriptedUser user;
    ExpectWarning(user, "is damaged");
    StartAndEdit(user, settings.store());

    // The first save keeps the original bytes, unchanged, beside the file under the ".damaged"
    // suffix.
    EXPECT_EQ(Read(settings.filePath() + ".damaged"), damaged);
    // The 0x0777 mask keeps the user, group and other bits of Qt's permission flags; 0x0600 is
    // read and write for the user alone.
    EXPECT_EQ(QFile::permissions(settings.filePath() + ".damaged") & 0x0777, 0x0600);
    EXPECT_EQ(settings.value("MyUser"), "ab");
    EXPECT_EQ(settings.value("MyPort2"), "3307");
    // Once a save has succeeded, both the read problem and the save problem are empty.
    EXPECT_EQ(settings.store().readProblem(kSettingsApplication), "");
    EXPECT_EQ(settings.store().saveProblem(), "");
}

TEST(SettingsFaults, AFolderThatCannotBeMadeFailsEverySaveButIsToldOnce) {
    TempSettings settings;
    // A regular file at the would-be parent folder means the folder cannot be created.
    Write(settings.folder() + "/not-a-folder", "x");
    SettingsStore store(settings.folder() + "/not-a-folder/config");
    EXPECT_EQ(Restored(store)["MyServer2"], "localhost");
    // A file that cannot exist is not a read problem: reading reports nothing, and only saves
    // fail.
    EXPECT_EQ(store.readProblem(kSettingsApplication), "");
    ScriptedUser user;
    ExpectWarning(user, "cannot be created");
    StartAndEdit(user, store);
}

TEST(SettingsFaults, AHealthyStoreNeverShowsABox) {
    TempSettings settings;
    ScriptedUser user;
    StartAndEdit(user, settings.store());
    EXPECT_EQ(settings.value("MyUser"), "ab");
}

// Permissions do not bind root (CI runs as root), so these run on a developer's account only.
TEST(SettingsFaults, AnUnreadableFileIsNeverWrittenOver) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempSettings settings;
    Write(settings.filePath(), "[Tablemill]\nMyPassword=keep\n");
    // Only owner write permission is left, so the file exists but cannot be read.
    QFile::setPermissions(settings.filePath(), QFile::WriteOwner);
    ScriptedUser user;
    ExpectWarning(user, "cannot be read");
    StartAndEdit(user, settings.store());
    // Read permission is given back so the test can compare contents; the unchanged bytes show no
    // save wrote over the file.
    QFile::setPermissions(settings.filePath(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(Read(settings.filePath()), "[Tablemill]\nMyPassword=keep\n");
}

TEST(SettingsFaults, AReadOnlyFolderStillTakesSavesToAWritableFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into every folder";
    TempSettings settings;
    ASSERT_TRUE(
        settings.store().SaveSetting(kSettingsApplication, kSettingsSection, "MyUser", "a"));
    // The folder loses write permission while the file keeps it, so a save that needed a new file
    // in the folder would fail.
    QFile::setPermissions(settings.folder(), QFile::ReadOwner | QFile::ExeOwner);
    const bool saved =
        settings.store().SaveSetting(kSettingsApplication, kSettingsSection, "MyUser", "b");
    // The folder's permissions are restored before the checks, whatever they find.
    QFile::setPermissions(settings.folder(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(saved);
    EXPECT_EQ(settings.value("MyUser"), "b");
}
