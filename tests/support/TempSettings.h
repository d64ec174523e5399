#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include "connection/SettingsStore.h"

namespace tablemill::test {

// An environment variable set (or unset) for as long as the object lives.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const QByteArray& value, bool set = true);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    QByteArray previous_;
    bool had_;
};

// A private settings folder and home for one test: its own SettingsStore, XDG_CONFIG_HOME and
// HOME pointing into it, and no SSH agent, for as long as the object lives (child processes
// too). The user's own ~/.ssh and settings are never read or written.
class TempSettings {
  public:
    TempSettings();
    TempSettings(const TempSettings&) = delete;
    TempSettings& operator=(const TempSettings&) = delete;

    QString folder() const { return dir_.path(); }
    // The test's home; its .ssh folder exists.
    QString home() const { return dir_.filePath(QStringLiteral("home")); }
    SettingsStore& store() { return store_; }
    QString filePath() const { return store_.filePath(kSettingsApplication); }
    // Reads a key of the program's section (or `absent` when missing).
    QString value(const QString& key, const QString& absent = QStringLiteral("<absent>")) const;

  private:
    QTemporaryDir dir_;
    SettingsStore store_;
    ScopedEnv xdg_;
    ScopedEnv home_;
    ScopedEnv agent_;
};

}  // namespace tablemill::test
