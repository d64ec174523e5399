#pragma once

#include <QString>
#include <functional>
#include <memory>

struct ssh_session_struct;

namespace tablemill {

// An SSH account a profile reaches its server through.
struct SshTarget {
    QString host;
    int port = 22;
    QString user;        // the local user's name when empty
    QString key;         // private key file; none: the SSH agent and the default keys
    QString password;    // the account's password
    QString passphrase;  // the key file's passphrase
    // "host:port" as errors name it.
    QString name() const;
};

// Asked when the host's key is not in the known hosts file: true to trust it (and keep it).
using HostKeyQuestion = std::function<bool(const QString& host, const QString& fingerprint)>;

struct SshSessionFree {
    void operator()(ssh_session_struct* session) const;
};
using SshSessionPtr = std::unique_ptr<ssh_session_struct, SshSessionFree>;

// The known hosts file of Tablemill: beside the settings file (the user's own ~/.ssh is left
// alone, and a test's private settings folder holds its own).
QString SshKnownHostsFile();

// Connects, checks the host's key against `knownHostsFile` and logs in. Throws DatabaseError
// naming the SSH host: unreachable, unknown or changed host key, refused key or password.
SshSessionPtr SshLogin(const SshTarget& target, const QString& knownHostsFile,
                       const HostKeyQuestion& ask);

}  // namespace tablemill
