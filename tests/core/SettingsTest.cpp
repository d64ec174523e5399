/*
 * Checks the settings store and the profile layer built on it. It covers defaults for absent keys
 * as against empty stored values, owner-only file permissions after each save, and the round trip
 * of INI-special characters. It also checks the order and defaults in which RestoreProfiles hands
 * out fields, and StoredProfiles reading what the fields saved.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMap>

#include "TempSettings.h"
#include "connection/ProfileSettings.h"

using namespace tablemill;
using tablemill::test::TempSettings;

TEST(SettingsStore, AbsentKeyGivesDefaultButAnEmptyStoredValueStaysEmpty) {
    TempSettings settings;
    auto& store = settings.store();
    EXPECT_EQ(store.GetSetting("Brindlewick", "Tablemill", "MyServer", "localhost"), "localhost");
    // An empty string is stored, and afterwards the default no longer applies to that key.
    ASSERT_TRUE(store.SaveSetting("Brindlewick", "Tablemill", "MyServer", ""));
    EXPECT_EQ(store.GetSetting("Brindlewick", "Tablemill", "MyServer", "localhost"), "");
    // The file takes its name from the application argument and lies in the settings folder.
    EXPECT_TRUE(QFileInfo::exists(settings.folder() + "/Brindlewick.ini"));
}

TEST(SettingsStore, FileIsReadableByItsOwnerOnlyAfterEverySave) {
    TempSettings settings;
    settings.store().SaveSetting("Brindlewick", "Tablemill", "MyPassword", "secret");
    const QString path = settings.filePath();
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_TRUE(QFile::permissions(path).testFlags(QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_FALSE(QFile::permissions(path) & others);
    // Widening read access to group and others between saves shows that the next save narrows the
    // permissions again.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOther | QFile::ReadGroup);
    settings.store().SaveSetting("Brindlewick", "Tablemill", "MyPassword2", "other");
    EXPECT_FALSE(QFile::permissions(path) & others);
    // The earlier key survives the rewrite of the file.
    EXPECT_EQ(settings.value("MyPassword"), "secret");
}

TEST(SettingsStore, ValuesWithIniSpecialCharactersRoundTrip) {
    TempSettings settings;
    // Leading and trailing blanks, ';', '=', quotes, a backslash, brackets, '#' and non-ASCII
    // letters, which INI readers commonly treat specially.
    const QString odd = " a;b=c \"q\" \\ [x] #h ü ";
    settings.store().SaveSetting("Brindlewick", "Tablemill", "MyUser", odd);
    EXPECT_EQ(settings.value("MyUser"), odd);
}

TEST(RestoreProfiles, EmptyStoreGivesDefaultsInTheRestoreOrder) {
    TempSettings settings;
    QStringList order;
    QMap<QString, QString> values;
    RestoreProfiles(settings.store(), [&](Side side, ProfileField field, const QString& value) {
        const QString key = ProfileSettingsKey(side, field);
        order << key;
        values[key] = value;
    });
    // Side One's five fields come first, then side Two's, whose keys carry a trailing "2".
    EXPECT_EQ(order,
              QStringList({"MyServer", "MyUser", "MyPassword", "MyDatabase", "MyPort", "MyServer2",
                           "MyUser2", "MyPassword2", "MyDatabase2", "MyPort2"}));
    EXPECT_EQ(values["MyServer"], "localhost");
    EXPECT_EQ(values["MyServer2"], "localhost");
    EXPECT_EQ(values["MyPort"], "3306");
    EXPECT_EQ(values["MyPort2"], "3306");
    // Fields without a default, such as user and database, come back empty.
    EXPECT_EQ(values["MyUser"], "");
    EXPECT_EQ(values["MyDatabase2"], "");
}

TEST(StoredProfiles, ReadsWhatTheFieldsSaved) {
    TempSettings settings;
    SaveProfileField(settings.store(), Side::Two, ProfileField::Database, "d");
    // The second save replaces the first, so "db" is read back.
    SaveProfileField(settings.store(), Side::Two, ProfileField::Database, "db");
    // Side One's server is saved empty and stays empty, while side Two's unsaved server falls back
    // to "localhost".
    SaveProfileField(settings.store(), Side::One, ProfileField::Server, "");
    StoredProfiles profiles(settings.store());
    EXPECT_EQ(profiles.profile(Side::Two).database, "db");
    EXPECT_EQ(profiles.profile(Side::Two).server, "localhost");
    EXPECT_EQ(profiles.profile(Side::One).server, "");
    EXPECT_EQ(profiles.profile(Side::One).port, "3306");
    EXPECT_EQ(settings.value("MyDatabase2"), "db");
}
