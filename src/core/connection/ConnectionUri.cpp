#include "ConnectionUri.h"

#include <QUrl>

#include "TlsMode.h"

namespace tablemill {

namespace {

// Percent escapes are read as UTF-8 bytes, so "%C3%A9" becomes "é".
QString Decoded(const QString& part) {
    return QUrl::fromPercentEncoding(part.toUtf8());
}

// Reads "host[:port]", "[v6]:port" or "(socket)" at the start of `rest` and removes it.
QString ReadHost(QString& rest, ConnectionUri& uri) {
    // A parenthesized part holds a socket path: "(%2Ftmp%2Fmysql.sock)" gives socket
    // "/tmp/mysql.sock" and server "localhost".
    if (rest.startsWith(QLatin1Char('('))) {
        const qsizetype close = rest.indexOf(QLatin1Char(')'));
        if (close < 0) return QStringLiteral("its socket path lacks the closing parenthesis");
        uri.profile.socket = Decoded(rest.mid(1, close - 1));
        uri.profile.server = QStringLiteral("localhost");
        rest = rest.mid(close + 1);
        return {};
    }
    qsizetype end = 0;
    // A bracketed IPv6 address is taken without decoding, and end moves past "]" so that a port
    // can follow.
    if (rest.startsWith(QLatin1Char('['))) {
        end = rest.indexOf(QLatin1Char(']'));
        if (end < 0) return QStringLiteral("its IPv6 address lacks the closing bracket");
        uri.profile.server = rest.mid(1, end - 1);
        ++end;
    } else {
        // Otherwise the host runs to the first ":" or "/", so "db:3307/x" gives "db".
        while (end < rest.size() && rest[end] != QLatin1Char(':') && rest[end] != QLatin1Char('/'))
            ++end;
        uri.profile.server = Decoded(rest.left(end));
    }
    rest = rest.mid(end);
    // A decoded host starting with "/" or "." is a socket path: "%2Frun%2Fmysqld.sock" becomes
    // socket "/run/mysqld.sock" on localhost.
    if (uri.profile.server.startsWith(QLatin1Char('/')) ||
        uri.profile.server.startsWith(QLatin1Char('.'))) {
        uri.profile.socket = uri.profile.server;
        uri.profile.server = QStringLiteral("localhost");
    }
    if (rest.startsWith(QLatin1Char(':'))) {
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        // The port is the text up to the next "/" or the end of the text; "x" or "70000" makes
        // PortNumber return 0, and parsing fails.
        uri.profile.port = rest.mid(1, slash < 0 ? -1 : slash - 1);
        uri.portGiven = true;
        if (PortNumber(uri.profile.port) == 0)
            return QStringLiteral("its port is not a number from 1 to 65535");
        rest = slash < 0 ? QString() : rest.mid(slash);
    }
    // A text such as "/db", with no host before the slash, fails here.
    if (uri.profile.server.isEmpty()) return QStringLiteral("it names no host");
    return {};
}

QString ReadQuery(const QString& query, ConnectionProfile& profile) {
    // Keys match without regard to case and read "_" as "-", so "SSL_MODE" equals "ssl-mode". A
    // key without "=" gets an empty value.
    for (const QString& pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString key =
            Decoded(pair.left(eq)).toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
        const QString value = eq < 0 ? QString() : Decoded(pair.mid(eq + 1));
        if (key == QLatin1String("socket")) {
            profile.socket = value;
        } else if (key == QLatin1String("ssl-mode")) {
            // An empty value is refused here whatever ParseTlsMode says; an accepted name is
            // stored upper-cased.
            if (!ParseTlsMode(value, false) || value.isEmpty())
                return QStringLiteral("its ssl-mode is not one of ") + kTlsModeNames;
            profile.sslMode = value.toUpper();
        } else if (key == QLatin1String("ssl-ca")) {
            profile.sslCa = value;
        } else if (key == QLatin1String("ssh")) {
            const QString problem = SetSshAddress(profile, value);
            if (!problem.isEmpty()) return QStringLiteral("its ssh address ") + problem;
        } else if (key == QLatin1String("ssh-key")) {
            profile.sshKey = value;
        } else if (key == QLatin1String("compress")) {
            // Only "0" turns compression off; any other value, the empty one included, sets "1".
            profile.compress = value == u"0" ? QString() : QStringLiteral("1");
        } else {
            return QStringLiteral(
                       "it has an unknown option \"%1\" (socket, ssl-mode, ssl-ca, "
                       "ssh, ssh-key or compress)")
                .arg(key);
        }
    }
    return {};
}

}  // namespace

QString SetSshAddress(ConnectionProfile& profile, const QString& text) {
    // The last "@" splits the user from the host, so "a@b@host" gives user "a@b".
    const qsizetype at = text.lastIndexOf(u'@');
    profile.sshUser = at < 0 ? QString() : text.left(at);
    QString rest = text.mid(at + 1);
    // Cleared first so that an earlier port does not survive an address without one.
    profile.sshPort.clear();
    const qsizetype bracket = rest.startsWith(u'[') ? rest.indexOf(u']') : -1;
    if (rest.startsWith(u'[') && bracket < 0) return QStringLiteral("lacks the closing bracket");
    // For "[v6]:port" the search for the colon starts at "]" and so skips the colons inside the
    // address: "[::1]:2222" gives host "::1" and port "2222".
    const qsizetype colon = rest.indexOf(u':', bracket < 0 ? 0 : bracket);
    if (colon >= 0) {
        profile.sshPort = rest.mid(colon + 1);
        rest.truncate(colon);
        if (PortNumber(profile.sshPort) == 0)
            return QStringLiteral("has a port that is not a number from 1 to 65535");
    }
    profile.sshHost = bracket < 0 ? rest : rest.mid(1, bracket - 1);
    // An empty text clears the SSH address without error, while "user@" fails.
    if (profile.sshHost.isEmpty() && !text.isEmpty()) return QStringLiteral("names no host");
    return {};
}

int PortNumber(const QString& text) {
    bool ok = false;
    const int port = text.toInt(&ok);
    // toInt rejects text such as "22x" or "", and in-range numbers are 1 to 65535; everything else
    // gives 0.
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

ConnectionUri ParseConnectionUri(const QString& text) {
    ConnectionUri uri;
    QString rest = text;
    // Without "://" the whole text is read as if the scheme had been given, and the scheme name is
    // compared without regard to case.
    const qsizetype scheme = rest.indexOf(QLatin1String("://"));
    if (scheme >= 0) {
        if (rest.left(scheme).compare(QLatin1String("mysql"), Qt::CaseInsensitive) != 0) {
            uri.error = QStringLiteral("only mysql:// URIs name a connection");
            return uri;
        }
        rest = rest.mid(scheme + 3);
    }
    // Everything after the first "?" is options. The query is cut off before "@" and the host are
    // searched for.
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    const QString query = question < 0 ? QString() : rest.mid(question + 1);
    if (question >= 0) rest.truncate(question);
    const qsizetype at = rest.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString userInfo = rest.left(at);
        // A ":" before "@" means user:password, which is refused rather than read.
        if (userInfo.contains(QLatin1Char(':'))) {
            uri.error = QStringLiteral(
                "it holds a password, which every user of the machine could read (ps)");
            return uri;
        }
        uri.profile.user = Decoded(userInfo);
        uri.userGiven = true;
        rest = rest.mid(at + 1);
    }
    uri.error = ReadHost(rest, uri);
    // After the host only "/database" or nothing may remain, so "(sock)db" fails here.
    if (uri.error.isEmpty() && !rest.isEmpty() && !rest.startsWith(QLatin1Char('/')))
        uri.error = QStringLiteral("its host is followed by \"%1\"").arg(rest);
    if (uri.error.isEmpty()) {
        // mid(1) drops the leading "/"; when nothing follows it, the database is empty.
        uri.profile.database = Decoded(rest.mid(1));
        uri.error = ReadQuery(query, uri.profile);
    }
    return uri;
}

}  // namespace tablemill
