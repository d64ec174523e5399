#include "TempSettings.h"

namespace tablemill::test {

TempSettings::TempSettings()
    : store_(dir_.path()),
      previousXdg_(qgetenv("XDG_CONFIG_HOME")),
      hadXdg_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
}

TempSettings::~TempSettings() {
    if (hadXdg_)
        qputenv("XDG_CONFIG_HOME", previousXdg_);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

QString TempSettings::value(const QString& key, const QString& absent) const {
    return store_.GetSetting(kSettingsApplication, kSettingsSection, key, absent);
}

}  // namespace tablemill::test
