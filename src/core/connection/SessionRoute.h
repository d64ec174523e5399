#pragma once

#include <QString>
#include <memory>

namespace tablemill {

struct ConnectionParameters;
class SshTunnel;

// Where a session's client library connects: the profile's host and port, its socket, or the
// loopback end of the profile's SSH tunnel.
struct SessionRoute {
    QString host;
    unsigned int port = 0;
    QString socket;
    std::shared_ptr<SshTunnel> tunnel;
};

// The route of a session with these parameters; opens (or shares) the SSH tunnel when the
// parameters name an SSH host. Throws DatabaseError.
SessionRoute RouteFor(const ConnectionParameters& params, unsigned int port);

}  // namespace tablemill
