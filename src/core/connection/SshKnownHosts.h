#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tablemill {

// Where a host's key was found, or the line of the other key kept for it.
struct HostKeyVerdict {
    enum class State { Known, Changed, Revoked, Unknown };
    State state = State::Unknown;
    QString file;
    int line = 0;
};

// The known hosts files a key is looked up in: Tablemill's own (`ownFile`), the user's
// ~/.ssh/known_hosts (the home as HOME has it) and the system's.
QStringList KnownHostsFiles(const QString& ownFile);

// Looks up the key (its type, "ssh-ed25519", and its public blob) a host offered at `port` in
// `files` as OpenSSH does: plain and hashed names, "[host]:port" off port 22, patterns, and
// @revoked lines. Known when some line holds it; Changed when lines hold other keys only.
HostKeyVerdict LookUpHostKey(const QStringList& files, const QString& host, int port,
                             const QString& type, const QByteArray& blob);

// The key types `files` hold for the host, so that the key exchange asks for those first.
QStringList KnownHostKeyTypes(const QStringList& files, const QString& host, int port);

}  // namespace tablemill
