#include <termios.h>
#include <unistd.h>

#include <QTextStream>
#include <iostream>
#include <string>

#include "Commands.h"
#include "Console.h"
#include "connection/ProfileSettings.h"
#include "connection/SettingsStore.h"

namespace tablemill::cli {

namespace {

// Turns the terminal's echo off while a password is typed, and back on afterwards.
class HiddenInput {
  public:
    HiddenInput() : active_(isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &saved_) == 0) {
        if (!active_) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~HiddenInput() {
        if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;
    bool active() const { return active_; }

  private:
    termios saved_{};
    bool active_;
};

// The first line of standard input, without its line ending.
QString ReadPassword(Console& console, Side side) {
    HiddenInput hidden;
    if (hidden.active()) {
        console.prompt(QStringLiteral("Password of MySQL #%1: ").arg(static_cast<int>(side)));
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (hidden.active()) console.line(QString());
    if (!read && line.empty()) throw UsageError(QStringLiteral("password=- found no input"));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromStdString(line);
}

void PrintProfile(const StoredProfiles& profiles, Side side) {
    const ConnectionProfile p = profiles.profile(side);
    QTextStream out(stdout);
    out << "server=" << p.server << '\n'
        << "user=" << p.user << '\n'
        << "password=" << (p.password.isEmpty() ? QString() : QStringLiteral("********")) << '\n'
        << "database=" << p.database << '\n'
        << "port=" << p.port << '\n';
}

}  // namespace

int RunProfile(const Invocation& run, SettingsStore& store, Console& console) {
    if (run.fields.empty()) {
        PrintProfile(StoredProfiles(store), run.side);
        return 0;
    }
    for (const auto& [field, given] : run.fields) {
        const bool fromInput = field == ProfileField::Password && given == QLatin1String("-");
        const QString value = fromInput ? ReadPassword(console, run.side) : given;
        if (!SaveProfileField(store, run.side, field, value)) {
            console.line(store.saveProblem());
            return 1;
        }
    }
    return 0;
}

}  // namespace tablemill::cli
