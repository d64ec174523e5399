#pragma once

#include <QByteArray>
#include <QString>

namespace tablemill {

// Application and section under which every key of the program lives.
inline const QString kSettingsApplication = QStringLiteral("Brindlewick");
inline const QString kSettingsSection = QStringLiteral("Tablemill");

// Per-user text values addressed by application, section and key, kept in an INI file per
// application: <folder>/<application>.ini. The folder is $XDG_CONFIG_HOME, else ~/.config, unless
// a caller (a test, a script) names another. The file may hold passwords, so it is kept readable
// by its owner only.
class SettingsStore {
  public:
    SettingsStore();  // the per-user configuration folder
    explicit SettingsStore(QString folder);

    // The stored text of the key, or `defaultValue` when the key does not exist.
    QString GetSetting(const QString& application, const QString& section, const QString& key,
                       const QString& defaultValue) const;
    // Creates or overwrites the key. Returns false when the file could not be written; a file
    // that cannot be read is never written over, so values it holds are not lost.
    bool SaveSetting(const QString& application, const QString& section, const QString& key,
                     const QString& value);

    // Empty when the store can be read; otherwise what is wrong with it, in a user's words.
    QString readProblem(const QString& application) const;
    // True when the file exists but does not parse whole: it is read as far as it can be, and
    // the next save keeps it aside (<file>.damaged) before writing.
    bool damaged(const QString& application) const { return isDamaged(filePath(application)); }
    // What stopped the last failed save, in a user's words; empty after a save that worked.
    const QString& saveProblem() const { return saveProblem_; }

    QString filePath(const QString& application) const;
    static QString defaultFolder();

  private:
    bool isDamaged(const QString& path) const;

    QString folder_;
    QString saveProblem_;
    mutable bool checked_ = false;
    mutable QByteArray checkedBytes_;
    mutable bool checkedDamaged_ = false;
};

}  // namespace tablemill
