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
        case ProfileField::Socket:
            key = QStringLiteral("MySocket");
            break;
        case ProfileField::SslMode:
            key = QStringLiteral("MySslMode");
            break;
        case ProfileField::SslCa:
            key = QStringLiteral("MySslCa");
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

namespace {
QString ReadField(const SettingsStore& store, Side side, ProfileField field) {
    return store.GetSetting(kSettingsApplication, kSettingsSection, ProfileSettingsKey(side, field),
                            ProfileFieldDefault(field));
}
}  // namespace

ConnectionProfile WithStoredOptions(ConnectionProfile profile, const SettingsStore& store,
                                    Side side) {
    profile.socket = ReadField(store, side, ProfileField::Socket);
    profile.sslMode = ReadField(store, side, ProfileField::SslMode);
    profile.sslCa = ReadField(store, side, ProfileField::SslCa);
    return profile;
}

ConnectionProfile StoredProfiles::profile(Side side) const {
    auto read = [&](ProfileField field) { return ReadField(store_, side, field); };
    return WithStoredOptions(
        {read(ProfileField::Server), read(ProfileField::User), read(ProfileField::Password),
         read(ProfileField::Database), read(ProfileField::Port)},
        store_, side);
}

}  // namespace tablemill
