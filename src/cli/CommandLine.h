#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <utility>
#include <vector>

#include "connection/ConnectionProfile.h"
#include "connection/ProfileSettings.h"

namespace tablemill::cli {

enum class Command { Help, Version, Profile, Test, List, Send, Delete, Rename };
// How the overwrite question of a send is answered.
enum class Overwrite { Ask, Yes, No };

// One run of tablemill-cli, as its arguments describe it.
struct Invocation {
    Command command = Command::Help;
    Side side = Side::One;
    // profile: the fields to set, in the order given; a password of "-" is read from stdin.
    std::vector<std::pair<ProfileField, QString>> fields;
    // send and delete: the named tables; rename: the old and the new name.
    QStringList tables;
    bool allTables = false;
    Overwrite overwrite = Overwrite::No;
};

// A command line that does not name a valid command; exit status 2.
class UsageError : public std::runtime_error {
  public:
    explicit UsageError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};

// Reads the arguments after the program name. `stdinIsTerminal` decides the overwrite default
// (ask on a terminal, no otherwise).
Invocation ParseCommandLine(const QStringList& arguments, bool stdinIsTerminal);

QString HelpText();

}  // namespace tablemill::cli
