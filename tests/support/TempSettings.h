#pragma once

#include <QTemporaryDir>

#include "connection/SettingsStore.h"

namespace tablemill::test {

// A private settings folder for one test: its own SettingsStore, and XDG_CONFIG_HOME pointing
// at it for as long as the object lives (so child processes use it too).
class TempSettings {
  public:
    TempSettings();
    ~TempSettings();
    TempSettings(const TempSettings&) = delete;
    TempSettings& operator=(const TempSettings&) = delete;

    QString folder() const { return dir_.path(); }
    SettingsStore& store() { return store_; }
    QString filePath() const { return store_.filePath(kSettingsApplication); }
    // Reads a key of the program's section (or `absent` when missing).
    QString value(const QString& key, const QString& absent = QStringLiteral("<absent>")) const;

  private:
    QTemporaryDir dir_;
    SettingsStore store_;
    QByteArray previousXdg_;
    bool hadXdg_ = false;
};

}  // namespace tablemill::test
