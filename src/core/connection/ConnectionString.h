#pragma once

#include <QString>
#include <QStringList>

namespace tablemill {

// The keys a session reads from a connection string. Field values are inserted verbatim, so a
// password may hold ";" or "=": a value runs until the ";" that is followed by another known
// key (or ends the string), not merely until the next ";".
struct ConnectionParameters {
    QString driver;
    QString server;
    QString database;
    QString user;
    QString password;
    QString port;
    // SOCKET, SSLMODE and SSLCA: read only before DRIVER, where a built string puts them.
    QString socket;
    QString sslMode;
    QString sslCa;
    // SSHHOST ... SSHPASSPHRASE and COMPRESS: read only before DRIVER too.
    QString sshHost;
    QString sshPort;
    QString sshUser;
    QString sshKey;
    QString sshPassword;
    QString sshPassphrase;
    QString compress;
    // Keys that appeared more than once. A built string names each key once, so a repeat means
    // a field value holds ";KEY=" and the values cannot be told apart reliably.
    QStringList repeatedKeys;
};

ConnectionParameters ReadConnectionString(const QString& connectionString);

}  // namespace tablemill
