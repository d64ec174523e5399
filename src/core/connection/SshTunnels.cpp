/*
 * Pools SSH tunnels under a key built from every login and target field, holding only weak
 * references, so a tunnel lives just as long as some session or scope holds it. AcquireSshTunnel
 * reuses a pooled tunnel whose connection still stands, or else builds a new one while holding the
 * recursive pool mutex. A thread-local pointer chains each thread's scopes, innermost first; the
 * innermost scope supplies the host key question and keeps strong references to the tunnels
 * acquired on its thread until it ends.
 */
#include "SshTunnels.h"

#include <QHash>
#include <algorithm>
#include <mutex>

#include "SshTunnel.h"
#include "app/UserInterface.h"

namespace tablemill {

namespace {

// Each thread has its own chain, so a scope never keeps tunnels or answers host keys for another
// thread.
thread_local SshTunnelScope* currentScope = nullptr;

// Held while a tunnel is made, so sessions opened at once (parallel writers) share one. Recursive:
// the host key question lets window events run, which may open another session.
std::recursive_mutex& PoolMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

QHash<QString, std::weak_ptr<SshTunnel>>& Pool() {
    static QHash<QString, std::weak_ptr<SshTunnel>> pool;
    return pool;
}

// The zero character keeps field boundaries apart: user "ab" with key "c" and user "a" with key
// "bc" give different keys. A changed password or passphrase likewise gets its own tunnel.
QString PoolKey(const SshTarget& t, const QString& host, int port) {
    const QChar separator(0);
    return QStringList{t.host, QString::number(t.port), t.user, t.key, t.password, t.passphrase,
                       host,   QString::number(port)}
        .join(separator);
}

}  // namespace

QString TrustHostQuestion(const QString& host, const QString& fingerprint) {
    return QStringLiteral(
               "The SSH host %1 is not known yet. Its key is:\r%2\r\rTrust this host and keep its "
               "key? Check the key with the host's administrator first.")
        .arg(host, fingerprint);
}

std::shared_ptr<SshTunnel> AcquireSshTunnel(const SshTarget& target, const QString& targetHost,
                                            int targetPort) {
    std::lock_guard lock(PoolMutex());
    const QString key = PoolKey(target, targetHost, targetPort);
    std::shared_ptr<SshTunnel> tunnel = Pool().value(key).lock();
    // A dropped tunnel is replaced in the pool; its current holders keep the old one.
    if (!tunnel || !tunnel->dropReason().isEmpty()) {
        UserInterface* ui = currentScope ? currentScope->ui_ : nullptr;
        // Without a scope user interface, ask stays empty and an unknown host key is refused.
        HostKeyQuestion ask;
        if (ui) {
            ask = [ui](const QString& host, const QString& fingerprint) {
                return ui->messageBox(TrustHostQuestion(host, fingerprint), kAppTitle,
                                      Buttons::YesNo, Icon::Warning) == Answer::Yes;
            };
        }
        tunnel = std::make_shared<SshTunnel>(target, targetHost, targetPort, ask);
        // Dead entries are pruned only when a tunnel is built, so keys whose tunnels are all
        // released do not pile up.
        Pool().removeIf([](const auto& entry) { return entry.value().expired(); });
        Pool().insert(key, tunnel);
    }
    // The count check keeps a scope from holding the same tunnel twice when several sessions
    // acquire it.
    if (currentScope && !std::ranges::count(currentScope->kept_, tunnel)) {
        currentScope->kept_.push_back(tunnel);
    }
    return tunnel;
}

SshTunnelScope::SshTunnelScope(UserInterface* ui) : outer_(currentScope), ui_(ui) {
    currentScope = this;
}

SshTunnelScope::~SshTunnelScope() {
    currentScope = outer_;
    // Clearing under the pool mutex lets a tunnel's last reference drop only while no acquire is
    // reading or filling the pool.
    std::lock_guard lock(PoolMutex());
    kept_.clear();
}

}  // namespace tablemill
