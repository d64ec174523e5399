#pragma once

#include <QString>

#include "ConnectionProfile.h"

namespace tablemill {

// A connection named in the URI form of MySQL's own shell, without saving it:
//   [mysql://][user@]host[:port][/database][?socket=PATH&ssl-mode=MODE&ssl-ca=FILE
//                                            &ssh=[USER@]HOST[:PORT]&ssh-key=FILE&compress=1]
// The host may be an IPv6 address in brackets ([::1]:3307) or a socket path, in parentheses
// (user@(/run/mysqld/mysqld.sock)/shop) or percent-encoded; any part may be percent-encoded.
struct ConnectionUri {
    // Never a password: a command line is visible to every user of the machine (ps), so a URI
    // holding one is refused.
    ConnectionProfile profile;
    bool userGiven = false;
    bool portGiven = false;
    // Why the text is not such a URI; empty when it is. It never quotes the text.
    QString error;
};

ConnectionUri ParseConnectionUri(const QString& text);

// "[user@]host[:port]" of an SSH host ("[v6]:port" too), put into the profile's SSH user, host
// and port; an empty text clears them. Returns why the text is not such an address, or "".
QString SetSshAddress(ConnectionProfile& profile, const QString& text);

// The port text of a profile as a number from 1 to 65535; 0 when it is not one.
int PortNumber(const QString& text);

}  // namespace tablemill
