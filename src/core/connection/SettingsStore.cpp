#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tablemill {

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Creates the file empty and private before anything is written to it, so a password is never
// on disk in a file that others can read.
void CreatePrivateFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

}  // namespace

SettingsStore::SettingsStore() : SettingsStore(defaultFolder()) {}

SettingsStore::SettingsStore(QString folder) : folder_(std::move(folder)) {}

QString SettingsStore::defaultFolder() {
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    if (!xdg.isEmpty()) return QFile::decodeName(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

QString SettingsStore::filePath(const QString& application) const {
    return folder_ + QLatin1Char('/') + application + QStringLiteral(".ini");
}

QString SettingsStore::GetSetting(const QString& application, const QString& section,
                                  const QString& key, const QString& defaultValue) const {
    QSettings settings(filePath(application), QSettings::IniFormat);
    settings.beginGroup(section);
    if (!settings.contains(key)) return defaultValue;
    return settings.value(key).toString();
}

bool SettingsStore::SaveSetting(const QString& application, const QString& section,
                                const QString& key, const QString& value) {
    const QString path = filePath(application);
    QDir().mkpath(folder_);
    if (!QFileInfo::exists(path)) CreatePrivateFile(path);
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(section);
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
    const bool ok = settings.status() == QSettings::NoError;
    if (QFileInfo::exists(path)) QFile::setPermissions(path, kOwnerOnly);
    return ok;
}

QString SettingsStore::readProblem(const QString& application) const {
    const QString path = filePath(application);
    const QFileInfo info(path);
    if (!info.exists()) return {};
    if (!info.isFile()) return QStringLiteral("The settings file %1 is not a file.").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("The settings file %1 cannot be read: %2")
            .arg(path, file.errorString());
    }
    file.close();
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() == QSettings::FormatError) {
        return QStringLiteral("The settings file %1 is damaged.").arg(path);
    }
    return {};
}

}  // namespace tablemill
