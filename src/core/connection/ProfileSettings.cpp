/*
 * Maps each connection field of each side to a settings key and its default, and reads or writes
 * profiles through a SettingsStore. ProfileMember and ProfileSettingsKey index parallel tables by
 * the ProfileField value. RestoreProfiles hands the five basic fields to a callback.
 * WithStoredOptions and StoredProfiles::profile build whole profiles from the store.
 */
#include "ProfileSettings.h"

#include <array>

#include "SettingsStore.h"

namespace tablemill {

namespace {
// Only these five fields are restored, in this order, side One fully before side Two; the other
// options are read by WithStoredOptions.
constexpr std::array<ProfileField, 5> kRestoreOrder = {ProfileField::Server, ProfileField::User,
                                                       ProfileField::Password,
                                                       ProfileField::Database, ProfileField::Port};
}

// The table is indexed by the enum value, so its 15 entries must follow ProfileField's order.
QString ConnectionProfile::*ProfileMember(ProfileField field) {
    using P = ConnectionProfile;
    static constexpr QString P::*kMembers[] = {
        &P::server,  &P::user,    &P::password,    &P::database,      &P::port,
        &P::socket,  &P::sslMode, &P::sslCa,       &P::sshHost,       &P::sshPort,
        &P::sshUser, &P::sshKey,  &P::sshPassword, &P::sshPassphrase, &P::compress};
    return kMembers[static_cast<int>(field)];
}

// This table uses the same order as ProfileMember. Side Two appends '2', so Port on side Two reads
// the key "MyPort2".
QString ProfileSettingsKey(Side side, ProfileField field) {
    static const char* const kKeys[] = {
        "MyServer",  "MyUser",    "MyPassword",    "MyDatabase",      "MyPort",
        "MySocket",  "MySslMode", "MySslCa",       "MySshHost",       "MySshPort",
        "MySshUser", "MySshKey",  "MySshPassword", "MySshPassphrase", "MyCompress"};
    const QString key = QLatin1StringView(kKeys[static_cast<int>(field)]);
    return side == Side::Two ? key + QLatin1Char('2') : key;
}

// Only Server and Port have defaults; every other field defaults to empty text.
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

// Each field in kConnectionOptions is overwritten with its stored value or its default.
ConnectionProfile WithStoredOptions(ConnectionProfile profile, const SettingsStore& store,
                                    Side side) {
    for (ProfileField field : kConnectionOptions) {
        profile.*ProfileMember(field) = ReadField(store, side, field);
    }
    return profile;
}

// The braced list fills ConnectionProfile's first five members in order, so it relies on server,
// user, password, database and port coming first.
ConnectionProfile StoredProfiles::profile(Side side) const {
    auto read = [&](ProfileField field) { return ReadField(store_, side, field); };
    return WithStoredOptions(
        {read(ProfileField::Server), read(ProfileField::User), read(ProfileField::Password),
         read(ProfileField::Database), read(ProfileField::Port)},
        store_, side);
}

}  // namespace tablemill
