/*
 * Builds the connections of one run. ReadOneOffConnections parses the --one and --two URIs for the
 * sides a command uses, fills gaps from the defaults file's [client] group, and finds each
 * password. RunProfiles::profile then prefers those one-off profiles over the saved ones and
 * applies --compress. ServerText and SideLabel format a profile for messages.
 */
#include "RunProfiles.h"

#include <unistd.h>

#include "OptionFile.h"
#include "Terminal.h"
#include "connection/ConnectionUri.h"

namespace tablemill::cli {

namespace {

int Index(Side side) {
    return side == Side::One ? 0 : 1;
}

QString OptionName(Side side) {
    return side == Side::One ? QStringLiteral("--one") : QStringLiteral("--two");
}

// Fills what the URI left out from the [client] group.
void Complete(ConnectionUri& uri, const QHash<QString, QString>& client) {
    ConnectionProfile& p = uri.profile;
    // A user missing from both the URI and the file falls back to the USER environment variable.
    if (!uri.userGiven) p.user = client.value(QStringLiteral("user"), qEnvironmentVariable("USER"));
    if (!uri.portGiven) p.port = client.value(QStringLiteral("port"));
    if (p.socket.isEmpty()) p.socket = client.value(QStringLiteral("socket"));
    if (p.database.isEmpty()) p.database = client.value(QStringLiteral("database"));
    // Only ssl-mode is upper-cased; the other values from the file are taken as written.
    if (p.sslMode.isEmpty()) p.sslMode = client.value(QStringLiteral("ssl-mode")).toUpper();
    if (p.sslCa.isEmpty()) p.sslCa = client.value(QStringLiteral("ssl-ca"));
}

QString Password(const Invocation& run, Side side, const ConnectionProfile& p,
                 const QHash<QString, QString>& client, Terminal& terminal) {
    // --password-stdin wins over every other source and reads one line per side, side One's line
    // first, since ReadOneOffConnections loops One then Two.
    if (run.passwordFromStdin) {
        const std::optional<QByteArray> line = ReadLine(STDIN_FILENO);
        if (!line) {
            throw UsageError(QStringLiteral("--password-stdin found no line for %1 on standard "
                                            "input")
                                 .arg(SideName(side)),
                             run.command);
        }
        return QString::fromUtf8(*line);
    }
    if (client.contains(QStringLiteral("password")))
        return client.value(QStringLiteral("password"));
    // An empty MYSQL_PWD that is set still counts, giving an empty password rather than a prompt.
    if (qEnvironmentVariableIsSet("MYSQL_PWD")) return qEnvironmentVariable("MYSQL_PWD");
    const std::optional<QString> typed = terminal.ask(
        QStringLiteral("Password for %1@%2 (%3): ").arg(p.user, ServerText(p), SideName(side)),
        true);
    // A prompt that returns nothing gives an empty password rather than an error.
    return typed.value_or(QString());
}

}  // namespace

ConnectionProfile RunProfiles::profile(Side side) const {
    const std::optional<ConnectionProfile>& oneOff = oneOff_[static_cast<size_t>(Index(side))];
    // A one-off profile replaces the saved one for its side as a whole. With neither, an empty
    // profile is used, which is why `saved_` may be null only when both sides are one-off.
    ConnectionProfile p = oneOff ? *oneOff : saved_ ? saved_->profile(side) : ConnectionProfile{};
    // --compress overrides whatever compression the profile holds.
    if (compress_) p.compress = QStringLiteral("1");
    return p;
}

RunProfiles::OneOff ReadOneOffConnections(const Invocation& run, Terminal& terminal) {
    RunProfiles::OneOff connections;
    QHash<QString, QString> client;
    if (!run.defaultsFile.isEmpty()) {
        const OptionFile file = ReadOptionFile(run.defaultsFile);
        if (!file.error.isEmpty()) throw UsageError(file.error, run.command);
        client = file.client;
    }
    for (Side side : {Side::One, Side::Two}) {
        const QString& text = run.uriOf(side);
        // Only send works on both databases; the other side is neither read nor asked about.
        const bool used = side == run.side || run.command == Command::Send;
        // A side without a URI stays empty, so profile() falls back to the saved profile. A side
        // the command does not use is never prompted for a password.
        if (text.isEmpty() || !used) continue;
        ConnectionUri uri = ParseConnectionUri(text);
        if (uri.error.isEmpty()) Complete(uri, client);
        // An empty port is left to the server default. A given port for which PortNumber yields 0,
        // such as 70000, is turned into a URI error.
        if (uri.error.isEmpty() && !uri.profile.port.isEmpty() && PortNumber(uri.profile.port) == 0)
            uri.error = QStringLiteral("its port is not a number from 1 to 65535");
        if (!uri.error.isEmpty()) {
            throw UsageError(QStringLiteral("%1 does not name a connection: %2")
                                 .arg(OptionName(side), uri.error),
                             run.command);
        }
        // The password is sought only after the URI has been checked, so a bad URI never leads to
        // a prompt.
        uri.profile.password = Password(run, side, uri.profile, client, terminal);
        connections[static_cast<size_t>(Index(side))] = uri.profile;
    }
    return connections;
}

QString ServerText(const ConnectionProfile& p) {
    // A socket connection shows the socket instead of a port: no server, database shop and socket
    // /tmp/s give localhost/shop?socket=/tmp/s.
    if (!p.socket.isEmpty()) {
        return QStringLiteral("%1/%2?socket=%3")
            .arg(p.server.isEmpty() ? QStringLiteral("localhost") : p.server, p.database, p.socket);
    }
    // IPv6 hosts are bracketed and an empty port shows as 3306: server ::1 with database db gives
    // [::1]:3306/db.
    const QString host = p.server.contains(QLatin1Char(':'))
                             ? QLatin1Char('[') + p.server + QLatin1Char(']')
                             : p.server;
    return QStringLiteral("%1:%2/%3")
        .arg(host, p.port.isEmpty() ? QStringLiteral("3306") : p.port, p.database);
}

QString SideLabel(Side side, const ConnectionProfile& profile) {
    return QStringLiteral("%1 (%2)").arg(SideName(side), ServerText(profile));
}

}  // namespace tablemill::cli
