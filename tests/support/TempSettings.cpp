/*
 * Gives a test its own settings store, its own configuration and home folders and no SSH agent,
 * using environment overrides that are undone in reverse order when the object goes.
 */
#include "TempSettings.h"

#include <QDir>

namespace tablemill::test {

// The old value and whether it was set are captured before the change, so the destructor can
// restore a variable that was set to an empty value as well as one that was unset.
ScopedEnv::ScopedEnv(const char* name, const QByteArray& value, bool set)
    : name_(name), previous_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    if (set)
        qputenv(name_, value);
    else
        qunsetenv(name_);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        qputenv(name_, previous_);
    else
        qunsetenv(name_);
}

TempSettings::TempSettings()
    : store_(dir_.path()),
      xdg_("XDG_CONFIG_HOME", dir_.path().toLocal8Bit()),
      home_("HOME", dir_.filePath(QStringLiteral("home")).toLocal8Bit()),
      agent_("SSH_AUTH_SOCK", {}, false) {
    QDir().mkpath(home() + QStringLiteral("/.ssh"));
}

QString TempSettings::value(const QString& key, const QString& absent) const {
    return store_.GetSetting(kSettingsApplication, kSettingsSection, key, absent);
}

}  // namespace tablemill::test
