#pragma once

#include <QString>
#include <QTcpServer>

namespace tablemill::test {

// A port on this machine where nothing listens.
QString ClosedPort();

// A port where the kernel accepts TCP connections for a listener that never reads or writes:
// a server that hangs before its greeting.
class SilentServer {
  public:
    SilentServer();
    bool listening() const { return listening_; }
    QString port() const { return QString::number(server_.serverPort()); }

  private:
    QTcpServer server_;
    bool listening_ = false;
};

}  // namespace tablemill::test
