/*
 * ClosedPort binds port 0, keeps the number the system chose and closes it; SilentServer keeps its
 * listener open.
 */
#include "Listeners.h"

namespace tablemill::test {

QString ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const QString port = QString::number(probe.serverPort());
    probe.close();
    return port;
}

SilentServer::SilentServer() {
    listening_ = server_.listen(QHostAddress::LocalHost, 0);
}

}  // namespace tablemill::test
