#pragma once

#include <QString>
#include <QStringList>

namespace tablemill {

// What the OpenSSH client configuration says of one host, as written there: tokens ("%h") and
// "~" are left for the caller, who knows the values they stand for.
struct SshHostConfig {
    QString hostName;  // empty: the host as given
    int port = 0;      // 0: not set
    QString user;
    QStringList identityFiles;  // in the order given; they add up
    bool identitiesOnly = false;
    QString proxyJump;     // "none" or empty: no jump
    QString proxyCommand;  // "none" or empty: no command
};

// The files OpenSSH reads: the user's ~/.ssh/config (the home as HOME has it), then the system's.
QStringList SshConfigFiles();

// Reads `files` for `host` as OpenSSH does: Host and Match blocks, Include, and the first value
// of a keyword wins but IdentityFile adds up. A missing file is no error; what Tablemill does
// not use is skipped. `localUser` answers "Match localuser" and is the default remote user.
SshHostConfig ReadSshConfig(const QString& host, const QStringList& files,
                            const QString& localUser);

}  // namespace tablemill
