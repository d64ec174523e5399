/*
 * Turns a profile's SSH target into the ordered list of hops a connection passes through, applying
 * the user's OpenSSH configuration. Resolver::add reads the config for one host and fills an
 * SshHop. It recurses into that host's ProxyJump hosts first and appends the hop itself last, so
 * the vector runs from the first host dialled to the target. SshHopsTo then puts the profile's own
 * key, password and passphrase on the last hop only. Failures are thrown as DatabaseError with
 * kSshFailure.
 */
#include "SshRoute.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QSysInfo>

#include "DatabaseError.h"
#include "SshConfig.h"

namespace tablemill {

namespace {

constexpr unsigned kSshFailure = 2000;  // CR_UNKNOWN_ERROR
// Bounds both the recursion depth and the total number of hops.
constexpr int kMaxHops = 8;             // a ProxyJump loop ends here instead of hanging

// A host named as ProxyJump names it: "[ssh://][user@]host[:port]".
struct HostAddress {
    QString host;
    QString user;
    int port = 0;
};

HostAddress ParseHostAddress(QString text) {
    if (text.startsWith(QStringLiteral("ssh://"))) text.remove(0, 6);
    HostAddress address;
    const qsizetype at = text.lastIndexOf(u'@');
    if (at >= 0) {
        // The split is at the last '@', so a user name that contains '@' stays whole.
        address.user = text.left(at);
        text.remove(0, at + 1);
    }
    const qsizetype colon = text.lastIndexOf(u':');
    const bool bracketed = text.startsWith(u'[');
    if (colon >= 0 && (!bracketed || text.at(colon - 1) == u']')) {
        bool ok = false;
        address.port = text.mid(colon + 1).toInt(&ok);
        if (!ok || address.port < 1 || address.port > 65535) {
            throw DatabaseError(
                kSshFailure, QStringLiteral("SSH jump host %1: the port is not valid.").arg(text));
        }
        text.truncate(colon);
    }
    if (bracketed && text.endsWith(u']')) text = text.mid(1, text.size() - 2);
    address.host = text;
    return address;
}

// OpenSSH's tokens in IdentityFile and HostName, and "~" for the home folder.
QString Expand(const QString& text, const SshHop& hop, const QString& localUser) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A '%' at the very end of the text is kept as is.
        if (text[i] != u'%' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i].unicode()) {
            case 'd':
                out += QDir::homePath();
                break;
            case 'h':
                out += hop.host;
                break;
            case 'n':
                out += hop.written;
                break;
            case 'p':
                out += QString::number(hop.port);
                break;
            case 'r':
                out += hop.user.isEmpty() ? localUser : hop.user;
                break;
            case 'u':
                out += localUser;
                break;
            case 'l':
                out += QSysInfo::machineHostName();
                break;
            case 'i':
                out += QString::number(getuid());
                break;
            default:
                out += text[i];
                break;  // "%%" and what OpenSSH would refuse
        }
    }
    // The tilde is expanded after the tokens, and only at the start of the text.
    if (out == u"~" || out.startsWith(QStringLiteral("~/"))) out = QDir::homePath() + out.mid(1);
    return out;
}

// OpenSSH's "none", in any letter case, counts as unset just like an empty value.
bool IsSet(const QString& value) {
    return !value.isEmpty() && value.compare(u"none", Qt::CaseInsensitive) != 0;
}

struct Resolver {
    QStringList files;
    QString localUser;

    // The hop `address` names, with what its jump hosts need before it when `followJumps`.
    void add(const HostAddress& address, bool followJumps, int depth,
             std::vector<SshHop>& hops) const;
};

void Resolver::add(const HostAddress& address, bool followJumps, int depth,
                   std::vector<SshHop>& hops) const {
    // Both the nesting and the total count are bounded, so a ProxyJump loop, or an overly long
    // chain, throws instead of recursing without end.
    if (depth >= kMaxHops || hops.size() >= kMaxHops) {
        throw DatabaseError(kSshFailure, QStringLiteral("SSH host %1: more than %2 jump hosts "
                                                        "(does a ProxyJump lead back to itself?)")
                                             .arg(address.host, QString::number(kMaxHops)));
    }
    // The config is looked up by the name as written, not by its HostName.
    const SshHostConfig config = ReadSshConfig(address.host, files, localUser);
    SshHop hop;
    hop.written = address.host;
    hop.host = address.host;
    // Expanded while hop.host still holds the written name, so %h in HostName stands for that
    // name.
    if (!config.hostName.isEmpty()) hop.host = Expand(config.hostName, hop, localUser);
    // The port comes from the profile or the ProxyJump entry, then from the config, then defaults
    // to 22.
    hop.port = address.port > 0 ? address.port : (config.port > 0 ? config.port : 22);
    // An empty user stays empty here; %r falls back to localUser.
    hop.user = address.user.isEmpty() ? config.user : address.user;
    QStringList keys = config.identityFiles;
    // With no IdentityFile lines, the default key files are used, in this order.
    if (keys.isEmpty()) {
        keys = {QStringLiteral("~/.ssh/id_rsa"), QStringLiteral("~/.ssh/id_ecdsa"),
                QStringLiteral("~/.ssh/id_ed25519")};
    }
    // Expanded after host, port and user are set, so %h, %p and %r see the resolved values.
    for (const QString& key : keys) hop.identityFiles.append(Expand(key, hop, localUser));
    hop.identitiesOnly = config.identitiesOnly;
    const QStringList jumps =
        IsSet(config.proxyJump) ? config.proxyJump.split(u',') : QStringList();
    // The jump hosts are added before this hop is pushed, so they precede it in `hops`.
    if (followJumps && !jumps.isEmpty()) {
        // As OpenSSH: the first jump host may have jump hosts of its own; the later ones are
        // reached through the list.
        add(ParseHostAddress(jumps.first()), true, depth + 1, hops);
        for (qsizetype i = 1; i < jumps.size(); ++i) {
            add(ParseHostAddress(jumps[i]), false, depth + 1, hops);
        }
    } else if (hops.empty() && IsSet(config.proxyCommand)) {
        // A ProxyCommand is kept only when no jumps are followed and nothing precedes this hop,
        // which makes it the first host dialled. A later jump host is reached through the previous
        // hop instead.
        hop.proxyCommand = config.proxyCommand;
    }
    hops.push_back(hop);
}

}  // namespace

void FailAt(const SshHop& hop, const QString& what) {
    throw DatabaseError(kSshFailure, QStringLiteral("SSH host %1: %2").arg(hop.name(), what));
}

QString SshHop::name() const {
    const QString address = host + QLatin1Char(':') + QString::number(port);
    return written == host ? address : QStringLiteral("%1 (%2)").arg(written, address);
}

QString LocalUserName() {
    // Falls back to USER when the password database has no entry for the uid.
    if (const passwd* entry = getpwuid(getuid())) return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

std::vector<SshHop> SshHopsTo(const SshTarget& target, const QStringList& configFiles,
                              const QString& localUser) {
    std::vector<SshHop> hops;
    // The braces follow HostAddress's field order: host, user, port. A port of 0 lets the config
    // decide.
    Resolver{configFiles, localUser}.add({target.host, target.user, target.port}, true, 0, hops);
    // The target is pushed after all its jump hosts, so back() is the target.
    SshHop& own = hops.back();
    // "~/..." as a shell would have it: the command line stores ssh-key=~/... unexpanded.
    own.key = target.key.startsWith(QStringLiteral("~/")) ? QDir::homePath() + target.key.mid(1)
                                                          : target.key;
    // Only the target gets these credentials; the jump hosts get none of them.
    own.password = target.password;
    own.passphrase = target.passphrase;
    return hops;
}

std::vector<SshHop> SshHopsTo(const SshTarget& target) {
    // Reads the user's actual config files and the user name from the password database.
    return SshHopsTo(target, SshConfigFiles(), LocalUserName());
}

}  // namespace tablemill
