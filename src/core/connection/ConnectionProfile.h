#pragma once

#include <QString>

#include "Side.h"

namespace tablemill {

// One set of connection fields, all text, kept exactly as typed.
struct ConnectionProfile {
    QString server;
    QString user;
    QString password;
    QString database;
    QString port;
    // Ways of reaching the server that the login screen has no field for (settings keys of their
    // own, or a connection named on the command line); empty when not used.
    QString socket = {};   // a Unix socket instead of the server and port
    QString sslMode = {};  // PREFERRED (the default), REQUIRED, VERIFY_CA or VERIFY_IDENTITY
    QString sslCa = {};    // the certificate authority file that verifies the server
    // An SSH host the server is reached through; the server and port are then as that host
    // sees them. Key file or password (or the user's agent and default keys when neither).
    QString sshHost = {};
    QString sshPort = {};  // 22 when empty
    QString sshUser = {};
    QString sshKey = {};         // private key file
    QString sshPassword = {};    // the SSH account's password
    QString sshPassphrase = {};  // the key file's passphrase
    QString compress = {};       // "1": the client library's protocol compression
};

enum class ConnectionStringStyle { Standard, UserBeforeDatabase, MixedCaseDriver };

// The ODBC-style connection string of a profile; values are inserted verbatim. A profile that
// uses a socket or TLS settings has SOCKET, SSLMODE and SSLCA before the driver, one through SSH
// the SSH keys, one with compression COMPRESS; otherwise the string is exactly that of the
// style.
QString BuildConnectionString(const ConnectionProfile& profile, ConnectionStringStyle style);

// Where operations read a profile's live values at the moment they connect: the login screen's
// fields in the window program, the settings store in the command-line program.
class ProfileSource {
  public:
    virtual ~ProfileSource() = default;
    virtual ConnectionProfile profile(Side side) const = 0;

    QString connectionString(Side side, ConnectionStringStyle style) const {
        return BuildConnectionString(profile(side), style);
    }
};

}  // namespace tablemill
