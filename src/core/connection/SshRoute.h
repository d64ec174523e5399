#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "SshLogin.h"

namespace tablemill {

// One SSH host on the way to the database server, with what ~/.ssh/config adds to it.
struct SshHop {
    QString written;  // as the profile or a ProxyJump names it ("dbjump")
    QString host;     // what it stands for ("db-bastion.example.com")
    int port = 22;
    QString user;               // the local user's name when empty
    QStringList identityFiles;  // the config's key files (or the default ones), in order
    bool identitiesOnly = false;
    QString proxyCommand;  // run to reach the host; empty: connect directly
    QString key;           // the profile's own key file: then the only key tried
    QString password;
    QString passphrase;
    // "dbjump (db-bastion.example.com:2222)", or "host:port" when the name is the host.
    QString name() const;
};

// Throws the DatabaseError of a failure at `hop`: "SSH host <name>: <what>".
[[noreturn]] void FailAt(const SshHop& hop, const QString& what);

// The hops of the profile's SSH host, its jump hosts first and the host itself last, resolved
// through the user's OpenSSH configuration; what the profile sets (port, user, key) wins over
// it. Throws DatabaseError on a ProxyJump it cannot follow.
std::vector<SshHop> SshHopsTo(const SshTarget& target);

// The same with the configuration read from `configFiles` and `localUser` as the local user.
std::vector<SshHop> SshHopsTo(const SshTarget& target, const QStringList& configFiles,
                              const QString& localUser);

// The local user's name, as OpenSSH takes it (the password database).
QString LocalUserName();

}  // namespace tablemill
