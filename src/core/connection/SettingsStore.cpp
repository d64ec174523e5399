#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>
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

const QString kDamagedSuffix = QStringLiteral(".damaged");

// Qt parses a file once per process and then serves it from a cache without its FormatError,
// so the bytes are parsed afresh under a name of their own (owner-only, gone at once).
bool ParsesWithErrors(const QByteArray& bytes) {
    QTemporaryFile copy;
    if (!copy.open()) return false;
    copy.write(bytes);
    copy.close();
    return QSettings(copy.fileName(), QSettings::IniFormat).status() == QSettings::FormatError;
}

// Saving rewrites a damaged file with what could be read of it; the rest stays in a copy.
void KeepDamagedCopy(const QString& path) {
    const QString copy = path + kDamagedSuffix;
    QFile::remove(copy);
    if (QFile::copy(path, copy)) QFile::setPermissions(copy, kOwnerOnly);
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
    const QString path = filePath(application);
    // Reading a pipe or a device would block start-up for good; such a store holds nothing.
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile()) return defaultValue;
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(section);
    if (!settings.contains(key)) return defaultValue;
    return settings.value(key).toString();
}

bool SettingsStore::SaveSetting(const QString& application, const QString& section,
                                const QString& key, const QString& value) {
    const QString path = filePath(application);
    saveProblem_.clear();
    if (!QDir().mkpath(folder_)) {
        saveProblem_ = QStringLiteral(
                           "The settings folder %1 cannot be created, so changes to "
                           "the connection fields last only until Tablemill closes.")
                           .arg(folder_);
        return false;
    }
    const QString unreadable = readProblem(application);
    if (!unreadable.isEmpty() && !isDamaged(path)) {
        // Writing now would replace values that could not be read with this one key.
        saveProblem_ = unreadable;
        return false;
    }
    if (!unreadable.isEmpty()) KeepDamagedCopy(path);
    if (!QFileInfo::exists(path)) CreatePrivateFile(path);
    QSettings settings(path, QSettings::IniFormat);
    // A read-only folder cannot take the replacement file of an atomic save; write in place.
    settings.setAtomicSyncRequired(false);
    settings.beginGroup(section);
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
    // A damaged file still reports its FormatError from reading; only AccessError is a failure.
    const bool ok = settings.status() != QSettings::AccessError;
    if (QFileInfo::exists(path)) QFile::setPermissions(path, kOwnerOnly);
    if (!ok) {
        saveProblem_ = QStringLiteral(
                           "The settings cannot be saved in %1, so changes to the "
                           "connection fields last only until Tablemill closes.")
                           .arg(path);
    }
    return ok;
}

bool SettingsStore::isDamaged(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    // Saves come with every keystroke: parse again only when the file changed.
    if (!checked_ || bytes != checkedBytes_) {
        checkedBytes_ = bytes;
        checkedDamaged_ = ParsesWithErrors(bytes);
        checked_ = true;
    }
    return checkedDamaged_;
}

QString SettingsStore::readProblem(const QString& application) const {
    const QString path = filePath(application);
    const QFileInfo info(path);
    if (!info.exists()) return {};
    if (!info.isFile()) {
        return QStringLiteral(
                   "The settings file %1 is not a file, so Tablemill starts without "
                   "saved connection settings.")
            .arg(path);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral(
                   "The settings file %1 cannot be read (%2), so Tablemill starts "
                   "without saved connection settings and does not write over it.")
            .arg(path, file.errorString());
    }
    file.close();
    if (isDamaged(path)) {
        return QStringLiteral(
                   "The settings file %1 is damaged. Tablemill uses what it can read; "
                   "the file as it is now is kept as %2 when a setting is next saved.")
            .arg(path, path + kDamagedSuffix);
    }
    return {};
}

}  // namespace tablemill
