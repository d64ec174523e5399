#include "ProfileSettings.h"

#include <array>

#include "SettingsStore.h"

namespace tablemill {

namespace {
constexpr std::array<ProfileField, 5> kRestoreOrder = {ProfileField::Server, ProfileField::User,
                                                       ProfileField::Password,
                                                       ProfileField::Database, ProfileField::Port};
}

QString ProfileSettingsKey(Side side, ProfileField field) {
    QString key;
    switch (field) {
        case ProfileField::Server:
            key = QStringLiteral("MyServer");
            break;
        case ProfileField::User:
            key = QStringLiteral("MyUser");
            break;
        case ProfileField::Password:
            key = QStringLiteral("MyPassword");
            break;
        case ProfileField::Database:
            key = QStringLiteral("MyDatabase");
            break;
        case ProfileField::Port:
            key = QStringLiteral("MyPort");
            break;
    }
    return side == Side::Two ? key + QLatin1Char('2') : key;
}

QString ProfileFieldDefault(ProfileField field) {
    switch (field) {
        case ProfileField::Server:
            return QStringLiteral("localhost");
        case ProfileField::Port:
            return QStringLiteral("3306");
        default:
            return {};
    }
}

void RestoreProfiles(const SettingsStore& store,
                     const std::function<void(Side, ProfileField, const QString&)>& setField) {
    for (Side side : {Side::One, Side::Two}) {
        for (ProfileField field : kRestoreOrder) {
            setField(side, field,
                     store.GetSetting(kSettingsApplication, kSettingsSection,
                                      ProfileSettingsKey(side, field), ProfileFieldDefault(field)));
        }
    }
}

bool SaveProfileField(SettingsStore& store, Side side, ProfileField field, const QString& text) {
    return store.SaveSetting(kSettingsApplication, kSettingsSection,
                             ProfileSettingsKey(side, field), text);
}

ConnectionProfile StoredProfiles::profile(Side side) const {
    auto read = [&](ProfileField field) {
        return store_.GetSetting(kSettingsApplication, kSettingsSection,
                                 ProfileSettingsKey(side, field), ProfileFieldDefault(field));
    };
    return {read(ProfileField::Server), read(ProfileField::User), read(ProfileField::Password),
            read(ProfileField::Database), read(ProfileField::Port)};
}

}  // namespace tablemill
