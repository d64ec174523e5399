#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "SshLogin.h"

namespace tablemill {

class SshTunnel;
class UserInterface;

// The tunnel a session of a profile goes through. Sessions of the same SSH account and target
// share one while any of them (or a scope, below) holds it, so a send, a test or "Next >" makes
// one SSH connection however many sessions it opens. Throws DatabaseError naming the SSH host.
std::shared_ptr<SshTunnel> AcquireSshTunnel(const SshTarget& target, const QString& targetHost,
                                            int targetPort);

// While it lives, the tunnels its thread opens stay open between sessions, and a host key the
// known hosts file does not hold is put to `ui` ("trust it?"); without a scope such a key is
// refused. Scopes nest; the innermost answers.
class SshTunnelScope {
  public:
    explicit SshTunnelScope(UserInterface* ui = nullptr);
    ~SshTunnelScope();
    SshTunnelScope(const SshTunnelScope&) = delete;
    SshTunnelScope& operator=(const SshTunnelScope&) = delete;

  private:
    friend std::shared_ptr<SshTunnel> AcquireSshTunnel(const SshTarget&, const QString&, int);

    SshTunnelScope* outer_;
    UserInterface* ui_;
    std::vector<std::shared_ptr<SshTunnel>> kept_;
};

// The question a scope's user is asked about a new host key.
QString TrustHostQuestion(const QString& host, const QString& fingerprint);

}  // namespace tablemill
