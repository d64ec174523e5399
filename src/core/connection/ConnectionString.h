#pragma once

#include <QString>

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
};

ConnectionParameters ReadConnectionString(const QString& connectionString);

}  // namespace tablemill
