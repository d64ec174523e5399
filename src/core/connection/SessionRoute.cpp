/*
 * Works out where a session's client library connects: a socket (from the socket option, or a
 * server field starting with '/'), a host and port, or the loopback end of an SSH tunnel. TargetOf
 * turns the SSH options into the tunnel's target and checks the port text; RouteFor passes that
 * target to AcquireSshTunnel, along with the database host as the SSH host sees it. Bad input
 * comes out as DatabaseError with the client error code.
 */
#include "SessionRoute.h"

#include "ConnectionString.h"
#include "DatabaseError.h"
#include "SshTunnel.h"
#include "SshTunnels.h"

namespace tablemill {

namespace {

constexpr unsigned kClientError = 2000;  // CR_UNKNOWN_ERROR
constexpr unsigned int kMySqlPort = 3306;

// An empty SSH port stays 0; "22" becomes 22, while "abc", "0" or "70000" throw before any tunnel
// is opened.
SshTarget TargetOf(const ConnectionParameters& params) {
    SshTarget target{params.sshHost,      0, params.sshUser, params.sshKey, params.sshPassword,
                     params.sshPassphrase};
    if (!params.sshPort.isEmpty()) {
        bool ok = false;
        target.port = params.sshPort.toInt(&ok);
        if (!ok || target.port < 1 || target.port > 65535) {
            throw DatabaseError(kClientError,
                                QStringLiteral("Invalid SSH port: %1").arg(params.sshPort));
        }
    }
    return target;
}

}  // namespace

SessionRoute RouteFor(const ConnectionParameters& params, unsigned int port) {
    // A socket path typed into the server field means that socket.
    const bool serverIsSocket = params.socket.isEmpty() && params.server.startsWith(u'/');
    SessionRoute route{params.server, port, serverIsSocket ? params.server : params.socket, {}};
    // With a socket the host is cleared, so the client library is given only the socket.
    if (!route.socket.isEmpty()) route.host.clear();
    if (params.sshHost.isEmpty()) return route;
    // Reached only when an SSH host is set; a socket from either source is refused rather than
    // ignored.
    if (!route.socket.isEmpty()) {
        throw DatabaseError(kClientError,
                            QStringLiteral("A socket cannot be reached through an SSH tunnel: "
                                           "clear the socket or the SSH host."));
    }
    // The server as the SSH host sees it: "localhost" there is the SSH host itself.
    const QString target = route.host.isEmpty() ? QStringLiteral("localhost") : route.host;
    // Port 0 means unset, so the tunnel forwards to 3306 on the far side: server "db.internal"
    // with port 0 gives db.internal:3306.
    route.tunnel =
        AcquireSshTunnel(TargetOf(params), target, static_cast<int>(port == 0 ? kMySqlPort : port));
    // The client then connects to the tunnel's local port on loopback, and route.tunnel keeps the
    // shared tunnel alive while the route is held.
    route.host = QStringLiteral("127.0.0.1");
    route.port = route.tunnel->localPort();
    return route;
}

}  // namespace tablemill
