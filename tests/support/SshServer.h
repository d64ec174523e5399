#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "connection/ConnectionProfile.h"

namespace tablemill::test {

// An OpenSSH server of one test's own on a loopback port, in front of the test's MariaDB
// server: a host key and an authorised client key made for it, everything in a temporary folder
// (no PAM, no strict modes), and only the user running the test may log in.
class SshServer {
  public:
    SshServer();
    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    int port() const { return port_; }
    QString clientKey() const { return dir_.filePath(QStringLiteral("client_key")); }
    // A key of the right kind that the server does not accept.
    QString strangerKey() const { return dir_.filePath(QStringLiteral("stranger_key")); }
    QString user() const { return user_; }
    // "ssh-ed25519 AAAA..." of the key file `path` (its .pub beside it).
    static QString publicKey(const QString& path);
    // The known hosts line of this server's host key, as OpenSSH writes it for its port.
    QString knownHostsLine() const;
    // The same name with another key: what a changed host key looks like.
    QString changedKnownHostsLine() const;
    // `profile` reached through this server with the client key.
    ConnectionProfile through(ConnectionProfile profile) const;

    // Ends the server and every connection it serves at once: a tunnel through it drops.
    void kill();

  private:
    QTemporaryDir dir_;
    QProcess process_;
    QString user_;
    int port_ = 0;
};

}  // namespace tablemill::test
