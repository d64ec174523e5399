/*
 * Reads OpenSSH known hosts files line by line to judge the key a host offered and to list the key
 * types kept for it. ForEachEntry is the only reader: it builds the name to look for, skips blank,
 * comment and short lines, and hands each line whose names match to a visitor. LookUpHostKey and
 * KnownHostKeyTypes differ only in what their visitors keep. Files are read in the order given, so
 * when several lines qualify for the same outcome, the earliest file and line is the one reported.
 */
#include "SshKnownHosts.h"

#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QTextStream>
#include <functional>

#include "SshPatterns.h"

namespace tablemill {

namespace {

// One matching line: its file, its 1-based line number (blank and comment lines are counted too),
// an optional marker, and the key's type and decoded blob.
struct Entry {
    QString file;
    int line = 0;
    QString marker;  // "@revoked", "@cert-authority" or empty
    QString type;
    QByteArray blob;
};

// "|1|salt|hash": the name hashed with HMAC-SHA1 under the salt.
bool HashedNameMatches(const QString& hashed, const QString& name) {
    // Splitting "|1|salt|hash" on '|' gives four parts with an empty first one. Anything other
    // than version "1" followed by exactly a salt and a hash is no match.
    const QStringList parts = hashed.split(u'|');
    if (parts.size() != 4 || parts[1] != u"1") return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray hash = QByteArray::fromBase64(parts[3].toLatin1());
    return QMessageAuthenticationCode::hash(name.toUtf8(), salt, QCryptographicHash::Sha1) == hash;
}

bool NamesMatch(const QString& names, const QString& name) {
    // A leading '|' marks a hashed name. Otherwise the field is a comma-separated pattern list
    // such as "db,!db-old,*.corp".
    if (names.startsWith(u'|')) return HashedNameMatches(names, name);
    return SshPatternListMatch(name, names.split(u','));
}

// Calls `visit` with every line of `files` that names the host.
void ForEachEntry(const QStringList& files, const QString& host, int port,
                  const std::function<void(const Entry&)>& visit) {
    // OpenSSH keeps a host off port 22 as "[host]:port".
    const QString name =
        port == 22 ? host.toLower() : QStringLiteral("[%1]:%2").arg(host.toLower()).arg(port);
    // For host "Db" on port 2222 the name looked for is "[db]:2222"; on port 22 it is just "db". A
    // file that cannot be opened, a missing one included, is skipped.
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        QTextStream stream(&file);
        int number = 0;
        for (QString text; stream.readLineInto(&text);) {
            ++number;
            // simplified() turns tabs and runs of blanks into single spaces so the fields split
            // cleanly. A marker is removed first, so at least three fields must remain after it:
            // names, type and key.
            QStringList fields = text.simplified().split(u' ', Qt::SkipEmptyParts);
            if (fields.isEmpty() || fields[0].startsWith(u'#')) continue;
            Entry entry{path, number, {}, {}, {}};
            if (fields[0].startsWith(u'@')) entry.marker = fields.takeFirst();
            if (fields.size() < 3 || !NamesMatch(fields[0], name)) continue;
            entry.type = fields[1];
            entry.blob = QByteArray::fromBase64(fields[2].toLatin1());
            visit(entry);
        }
    }
}

}  // namespace

QStringList KnownHostsFiles(const QString& ownFile) {
    return {ownFile, QDir::homePath() + QStringLiteral("/.ssh/known_hosts"),
            QStringLiteral("/etc/ssh/ssh_known_hosts")};
}

HostKeyVerdict LookUpHostKey(const QStringList& files, const QString& host, int port,
                             const QString& type, const QByteArray& blob) {
    // One candidate per outcome, each holding the first line of its kind met. A line of 0 means
    // none has been found yet.
    HostKeyVerdict known, revoked, sameType, otherType;
    ForEachEntry(files, host, port, [&](const Entry& e) {
        const bool same = e.blob == blob;
        HostKeyVerdict here{HostKeyVerdict::State::Changed, e.file, e.line};
        if (e.marker == u"@revoked") {
            if (same && revoked.line == 0)
                revoked = {HostKeyVerdict::State::Revoked, e.file, e.line};
        } else if (!e.marker.isEmpty()) {
            return;  // host certificates are not taken
        } else if (same) {
            if (known.line == 0) known = {HostKeyVerdict::State::Known, e.file, e.line};
        } else if (e.type == type) {
            if (sameType.line == 0) sameType = here;
        } else if (otherType.line == 0) {
            otherType = here;
        }
    });
    for (const HostKeyVerdict& verdict : {revoked, known, sameType, otherType}) {
        if (verdict.line != 0) return verdict;
    }
    return {};
}

QStringList KnownHostKeyTypes(const QStringList& files, const QString& host, int port) {
    QStringList types;
    ForEachEntry(files, host, port, [&](const Entry& e) {
        // Marker lines (@revoked and @cert-authority) give no types. Each type appears once, in
        // the order first met.
        if (e.marker.isEmpty() && !types.contains(e.type)) types.append(e.type);
    });
    return types;
}

}  // namespace tablemill
