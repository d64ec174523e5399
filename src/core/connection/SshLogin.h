#pragma once

#include <QString>
#include <functional>
#include <memory>

struct ssh_session_struct;

namespace tablemill {

struct SshHop;

// An SSH account a profile reaches its server through, as the profile writes it; the user's
// ~/.ssh/config may add to it (see SshHopsTo).
struct SshTarget {
    QString host;        // a host name, an address or a Host alias of ~/.ssh/config
    int port = 0;        // 0: the config's, or 22
    QString user;        // empty: the config's, or the local user's name
    QString key;         // private key file; none: the SSH agent and the config's or default keys
    QString password;    // the account's password
    QString passphrase;  // the key file's passphrase
};

// Asked when no known hosts file holds the host's key: true to trust it (and keep it).
using HostKeyQuestion = std::function<bool(const QString& host, const QString& fingerprint)>;

struct SshSessionFree {
    void operator()(ssh_session_struct* session) const;
};
using SshSessionPtr = std::unique_ptr<ssh_session_struct, SshSessionFree>;

// The known hosts file of Tablemill: beside the settings file. The keys a user trusts here are
// kept in it; the user's own ~/.ssh files are read, never written.
QString SshKnownHostsFile();

// Connects to `hop` (through `fd`, a socket already leading to it, when not -1: the session
// then owns it), checks the host's key against Tablemill's `ownKnownHosts` and the user's and
// system's known hosts, and logs in. Throws DatabaseError naming the hop: unreachable, unknown
// or changed host key, refused key or password.
SshSessionPtr SshLogin(const SshHop& hop, const QString& ownKnownHosts, const HostKeyQuestion& ask,
                       int fd = -1);

}  // namespace tablemill
