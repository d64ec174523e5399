/*
 * Turns a profile into the connection string a session opens with. Optional socket and TLS, SSH
 * and compression pieces come first. Then come the driver, server, database, user, password and
 * port, in an order set by the style. Values go in unescaped; ReadConnectionString later splits
 * them by known keys.
 */
#include "ConnectionProfile.h"

namespace tablemill {

QString BuildConnectionString(const ConnectionProfile& p, ConnectionStringStyle style) {
    // Only MixedCaseDriver changes the case of the driver key; Standard and UserBeforeDatabase
    // share the upper-case form.
    const QString driver = style == ConnectionStringStyle::MixedCaseDriver
                               ? QStringLiteral("Driver={MySQL ODBC 5.1 Driver};")
                               : QStringLiteral("DRIVER={MySQL ODBC 5.1 Driver};");
    const QString server = QStringLiteral("SERVER=") + p.server + QStringLiteral(";");
    const QString database = QStringLiteral("DATABASE=") + p.database + QStringLiteral(";");
    const QString user = QStringLiteral("USER=") + p.user + QStringLiteral(";");
    const QString password = QStringLiteral("PASSWORD=") + p.password + QStringLiteral(";");
    const QString port = QStringLiteral("PORT=") + p.port + QStringLiteral(";");
    // All three together whenever one is used, so a value holding another's key repeats it.
    QString options = p.socket.isEmpty() && p.sslMode.isEmpty() && p.sslCa.isEmpty()
                          ? QString()
                          : QStringLiteral("SOCKET=") + p.socket + QStringLiteral(";SSLMODE=") +
                                p.sslMode + QStringLiteral(";SSLCA=") + p.sslCa +
                                QStringLiteral(";");
    // Present only with an SSH host; the other SSH fields then appear even when they are empty.
    const QString ssh =
        p.sshHost.isEmpty()
            ? QString()
            : QStringLiteral("SSHHOST=") + p.sshHost + QStringLiteral(";SSHPORT=") + p.sshPort +
                  QStringLiteral(";SSHUSER=") + p.sshUser + QStringLiteral(";SSHKEY=") + p.sshKey +
                  QStringLiteral(";SSHPASSWORD=") + p.sshPassword +
                  QStringLiteral(";SSHPASSPHRASE=") + p.sshPassphrase + QStringLiteral(";");
    const QString compress =
        p.compress.isEmpty() ? QString() : QStringLiteral("COMPRESS=") + p.compress + u';';
    options += ssh + compress;
    // The styles differ only in the order of USER and DATABASE; TestConnection asks for this one.
    if (style == ConnectionStringStyle::UserBeforeDatabase) {
        return options + driver + server + user + database + password + port;
    }
    return options + driver + server + database + user + password + port;
}

}  // namespace tablemill
