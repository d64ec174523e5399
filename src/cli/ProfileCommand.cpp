/*
 * Runs the profile command. With no fields it prints a side's saved profile with its secrets
 * masked; otherwise it stores each given field in order. A secret field given as "-" is read from
 * the terminal without echo, or from standard input. Whether the settings file was damaged is read
 * before any save, and the note about the kept copy is printed only after every save succeeds.
 */
#include <unistd.h>

#include <QTextStream>

#include "Commands.h"
#include "Console.h"
#include "Terminal.h"
#include "connection/ProfileSettings.h"
#include "connection/SettingsStore.h"

namespace tablemill::cli {

namespace {

// password=-: typed on the terminal without echo when standard input is one, else the first
// line of standard input.
QString ReadPassword(Terminal& terminal, Side side, ProfileField field) {
    // Any field other than the two passwords is taken as the key passphrase for the prompt's
    // wording.
    const QString what = field == ProfileField::Password      ? QStringLiteral("Password")
                         : field == ProfileField::SshPassword ? QStringLiteral("SSH password")
                                                              : QStringLiteral("Key passphrase");
    std::optional<QByteArray> line;
    // The prompt is used only when standard input itself is a terminal. Otherwise the first line
    // of input is taken, as for a piped value.
    if (isatty(STDIN_FILENO) && terminal.available()) {
        const std::optional<QString> typed = terminal.ask(
            QStringLiteral("%1 of MySQL #%2: ").arg(what).arg(static_cast<int>(side)), true);
        if (typed) line = typed->toUtf8();
    } else {
        line = ReadLine(STDIN_FILENO);
    }
    // A missing answer, from the prompt or from standard input, stops the command as a usage error
    // before this field is saved.
    if (!line) throw UsageError(QStringLiteral("password=- found no input"), Command::Profile);
    return QString::fromUtf8(*line);
}

void PrintProfile(const StoredProfiles& profiles, Side side) {
    const ConnectionProfile p = profiles.profile(side);
    QTextStream out(stdout);
    out << "server=" << p.server << '\n'
        << "user=" << p.user << '\n'
        << "password=" << (p.password.isEmpty() ? QString() : QStringLiteral("********")) << '\n'
        << "database=" << p.database << '\n'
        << "port=" << p.port << '\n';
    // The connection options only when set, so a plain profile reads as the login screen.
    if (!p.socket.isEmpty()) out << "socket=" << p.socket << '\n';
    if (!p.sslMode.isEmpty()) out << "ssl-mode=" << p.sslMode << '\n';
    if (!p.sslCa.isEmpty()) out << "ssl-ca=" << p.sslCa << '\n';
    if (!p.sshHost.isEmpty()) {
        // An IPv6 host is bracketed so that the port after it stays readable: ::1 with port 22
        // prints ssh=[::1]:22.
        const QString host = p.sshHost.contains(u':') ? u'[' + p.sshHost + u']' : p.sshHost;
        out << "ssh=" << (p.sshUser.isEmpty() ? QString() : p.sshUser + u'@') << host
            << (p.sshPort.isEmpty() ? QString() : u':' + p.sshPort) << '\n';
    }
    if (!p.sshKey.isEmpty()) out << "ssh-key=" << p.sshKey << '\n';
    if (!p.sshPassword.isEmpty()) out << "ssh-password=********\n";
    if (!p.sshPassphrase.isEmpty()) out << "ssh-passphrase=********\n";
    if (!p.compress.isEmpty()) out << "compress=" << p.compress << '\n';
}

}  // namespace

int RunProfile(const Invocation& run, SettingsStore& store, Console& console, Terminal& terminal) {
    if (run.fields.empty()) {
        PrintProfile(StoredProfiles(store), run.side);
        return 0;
    }
    // Checked before the loop, because the message below describes the file as it was before these
    // saves.
    const bool damaged = store.damaged(kSettingsApplication);
    for (const auto& [field, given] : run.fields) {
        const bool secret = field == ProfileField::Password || field == ProfileField::SshPassword ||
                            field == ProfileField::SshPassphrase;
        const bool fromInput = secret && given == QLatin1String("-");
        const QString value = fromInput ? ReadPassword(terminal, run.side, field) : given;
        // Fields are saved one at a time. A failed save ends the command with status 1, and the
        // fields saved before it stay saved.
        if (!SaveProfileField(store, run.side, field, value)) {
            console.line(store.saveProblem());
            return 1;
        }
    }
    if (damaged) {
        console.line(
            QStringLiteral("The damaged settings file was kept as %1.damaged; %1 now holds "
                           "what could be read of it and the new values.")
                .arg(store.filePath(kSettingsApplication)));
    }
    return 0;
}

}  // namespace tablemill::cli
