#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "SshLogin.h"

namespace tablemill {

// One SSH connection and a loopback port: every connection made to the port becomes a forwarded
// channel (direct-tcpip) to the target host and port as the SSH host sees them. A thread of its
// own moves the bytes; the SSH session is used by that thread only once the tunnel runs. Through
// jump hosts (ProxyJump), each jump host's session carries the next one's over a socket pair,
// moved by a thread of its own in the same way.
class SshTunnel {
  public:
    // Logs in (see SshLogin) and starts listening. Throws DatabaseError naming the SSH host.
    SshTunnel(const SshTarget& target, const QString& targetHost, int targetPort,
              const HostKeyQuestion& ask);
    ~SshTunnel();
    SshTunnel(const SshTunnel&) = delete;
    SshTunnel& operator=(const SshTunnel&) = delete;

    quint16 localPort() const { return localPort_; }
    // Why the SSH connection ended; empty while it stands.
    QString dropReason() const;
    // Why the last forwarded connection could not be opened; empty when none failed.
    QString channelProblem() const;

    class Pump;

  private:
    class Running;
    int jump(SshSessionPtr session, const SshHop& hop, const SshHop& next);

    quint16 localPort_ = 0;
    std::vector<std::unique_ptr<Running>> jumps_;  // the jump hosts' pumps, in order
    std::unique_ptr<Running> main_;
};

// `text` (a client library error) with what the tunnel knows of the failure, so the error names
// the SSH host when the tunnel is the cause. `opening`: the session was being opened.
QString WithTunnelNote(const SshTunnel* tunnel, const QString& text, bool opening);

}  // namespace tablemill
