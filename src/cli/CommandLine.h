#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "connection/ConnectionProfile.h"
#include "connection/ProfileSettings.h"
#include "transfer/Definers.h"

namespace tablemill::cli {

enum class Command { Help, Version, Profile, Test, List, Send, Delete, Rename };
// Whether a send carries the source's events, and how they arrive.
enum class EventsChoice { None, Disabled, Enabled };
// How the overwrite question of a send is answered.
enum class Overwrite { Ask, Yes, No };

// One run of tablemill-cli, as its arguments describe it.
struct Invocation {
    Command command = Command::Help;
    // Help: the command whose help was asked for (tablemill-cli send --help).
    std::optional<Command> helpFor;
    Side side = Side::One;
    // profile: the fields to set, in the order given; a password of "-" is read from stdin.
    std::vector<std::pair<ProfileField, QString>> fields;
    // send and delete: the named tables; rename: the old and the new name.
    QStringList tables;
    bool allTables = false;
    // send: how the overwrite question is answered; unset, it is asked on the terminal when
    // there is one.
    std::optional<Overwrite> overwrite;
    bool dryRun = false;
    bool verify = false;
    // send: a table the destination has gets only the rows that differ.
    bool sync = false;
    // send: a copy a broken earlier send left is dropped, not carried on.
    bool fresh = false;
    bool fullStructure = false;
    bool routines = false;
    EventsChoice events = EventsChoice::None;
    DefinerChoice definer = DefinerChoice::Existing;
    // send: the copy's name, for one table; a condition the source evaluates for every row.
    std::optional<QString> as;
    QString where;
    int writers = 0;  // 0: the core chooses
    int jobs = 0;     // tables at once; 0: the core chooses
    bool json = false;
    bool verbose = false;
    bool quiet = false;
    // --one and --two: a connection for this run instead of the saved profile; empty when none.
    std::array<QString, 2> uri;
    QString defaultsFile;
    bool passwordFromStdin = false;
    // --compress: the client library's protocol compression on both connections of the run.
    bool compress = false;

    const QString& uriOf(Side s) const { return uri[s == Side::One ? 0 : 1]; }
};

// A command line that does not name a valid command; exit status 2. `command` chooses the
// usage line printed after the reason.
class UsageError : public std::runtime_error {
  public:
    explicit UsageError(const QString& message, std::optional<Command> command = std::nullopt)
        : std::runtime_error(message.toStdString()), message_(message), command_(command) {}
    const QString& message() const { return message_; }
    std::optional<Command> command() const { return command_; }

  private:
    QString message_;
    std::optional<Command> command_;
};

// Reads the arguments after the program name. Options may come before or after the command;
// "--" ends them.
Invocation ParseCommandLine(const QStringList& arguments);

// The command's name as typed ("send").
QString CommandName(Command command);
// The usage line of a command, or of the program.
QString UsageLine(std::optional<Command> command);
// The text of --help, of the program or of one command.
QString HelpText(std::optional<Command> command);

}  // namespace tablemill::cli
