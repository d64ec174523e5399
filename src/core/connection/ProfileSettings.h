#pragma once

#include <QString>
#include <functional>

#include "ConnectionProfile.h"

namespace tablemill {

class SettingsStore;

// The five fields of the login screen, then the connection options of the "Connection options"
// dialog and the command line (kept in the settings, read when a profile connects).
enum class ProfileField {
    Server,
    User,
    Password,
    Database,
    Port,
    Socket,
    SslMode,
    SslCa,
    SshHost,
    SshPort,
    SshUser,
    SshKey,
    SshPassword,
    SshPassphrase,
    Compress
};

// The connection options, in the order the dialog and the command line show them.
inline constexpr ProfileField kConnectionOptions[] = {
    ProfileField::Socket,  ProfileField::SslMode,     ProfileField::SslCa,
    ProfileField::SshHost, ProfileField::SshPort,     ProfileField::SshUser,
    ProfileField::SshKey,  ProfileField::SshPassword, ProfileField::SshPassphrase,
    ProfileField::Compress};

// The member of a profile that holds `field`.
QString ConnectionProfile::*ProfileMember(ProfileField field);

// The settings key of one field of one profile ("MyServer", "MyServer2", ..., "MySocket2").
QString ProfileSettingsKey(Side side, ProfileField field);
// The value a field takes when its key is absent: "localhost" for servers, "3306" for ports.
QString ProfileFieldDefault(ProfileField field);

// Reads the ten keys in the restore order (server, user, password, database, port of #1, then
// of #2), each with its default, and hands each value to `setField`.
void RestoreProfiles(const SettingsStore& store,
                     const std::function<void(Side, ProfileField, const QString&)>& setField);

// Save on edit: stores a field's whole new text at once. Returns false when the save failed.
bool SaveProfileField(SettingsStore& store, Side side, ProfileField field, const QString& text);

// `profile` with the connection options stored for `side`.
ConnectionProfile WithStoredOptions(ConnectionProfile profile, const SettingsStore& store,
                                    Side side);

// Profiles read from the settings store (the command-line program has no login screen).
class StoredProfiles : public ProfileSource {
  public:
    explicit StoredProfiles(const SettingsStore& store) : store_(store) {}
    ConnectionProfile profile(Side side) const override;

  private:
    const SettingsStore& store_;
};

}  // namespace tablemill
