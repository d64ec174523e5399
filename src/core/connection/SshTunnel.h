#pragma once

#include <QString>
#include <memory>
#include <thread>

#include "SshLogin.h"

namespace tablemill {

// One SSH connection and a loopback port: every connection made to the port becomes a forwarded
// channel (direct-tcpip) to the target host and port as the SSH host sees them. A thread of its
// own moves the bytes; the SSH session is used by that thread only once the tunnel runs.
class SshTunnel {
  public:
    // Logs in (see SshLogin) and starts listening. Throws DatabaseError naming the SSH host.
    SshTunnel(const SshTarget& target, const QString& targetHost, int targetPort,
              const HostKeyQuestion& ask);
    ~SshTunnel();
    SshTunnel(const SshTunnel&) = delete;
    SshTunnel& operator=(const SshTunnel&) = delete;

    quint16 localPort() const { return localPort_; }
    const SshTarget& target() const { return target_; }
    // Why the SSH connection ended; empty while it stands.
    QString dropReason() const;
    // Why the last forwarded connection could not be opened; empty when none failed.
    QString channelProblem() const;

    class Pump;

  private:
    SshTarget target_;
    quint16 localPort_ = 0;
    std::unique_ptr<Pump> pump_;
    std::thread thread_;
};

// `text` (a client library error) with what the tunnel knows of the failure, so the error names
// the SSH host when the tunnel is the cause. `opening`: the session was being opened.
QString WithTunnelNote(const SshTunnel* tunnel, const QString& text, bool opening);

}  // namespace tablemill
