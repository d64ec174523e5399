/*
 * Opens one libssh session to a hop, checks the host's key and logs in. SshLogin sets the options
 * through SetOptions, which also moves the host key algorithms kept in the known hosts files to
 * the front. It then connects, and CheckHostKey looks the offered key up in Tablemill's, the
 * user's and the system's files. Only after that check passes does SshAuthenticate run. A key no
 * file knew is written only to Tablemill's own file, and only after HostKeyQuestion agrees. Every
 * failure throws through FailAt, and the session's deleter disconnects and frees it as the
 * exception leaves.
 */
#include "SshLogin.h"

#include <libssh/libssh.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "SettingsStore.h"
#include "SshAuth.h"
#include "SshKnownHosts.h"
#include "SshRoute.h"

namespace tablemill {

namespace {

// Passed as SSH_OPTIONS_TIMEOUT in SetOptions.
constexpr long kConnectSeconds = 15;

// The key exchange's host key algorithms, most wanted first.
constexpr const char* kHostKeyAlgorithms =
    "ssh-ed25519,ecdsa-sha2-nistp521,ecdsa-sha2-nistp384,ecdsa-sha2-nistp256,rsa-sha2-512,"
    "rsa-sha2-256";

QString LibraryError(ssh_session session) {
    return QString::fromUtf8(ssh_get_error(session));
}

// The key the host offered: its type, public blob and "ssh-ed25519 SHA256:..." for people.
struct ServerKey {
    QString type;
    QByteArray blob;
    QString fingerprint;
};

// Returns an empty ServerKey when libssh gives no key. The blob stays empty when the export fails,
// which CheckHostKey treats as unreadable. The fingerprint falls back to the type alone when
// hashing fails.
ServerKey ServerKeyOf(ssh_session session) {
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session, &key) != SSH_OK) return {};
    ServerKey offered;
    offered.type = QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(key)));
    char* base64 = nullptr;
    if (ssh_pki_export_pubkey_base64(key, &base64) == SSH_OK) {
        offered.blob = QByteArray::fromBase64(base64);
        ssh_string_free_char(base64);
    }
    offered.fingerprint = offered.type;
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == 0) {
        char* printable = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
        offered.fingerprint += QLatin1Char(' ') + QString::fromLatin1(printable);
        ssh_string_free_char(printable);
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(key);
    return offered;
}

void TrustNewHost(ssh_session session, const SshHop& hop, const QString& ownFile,
                  const HostKeyQuestion& ask, const QString& fingerprint) {
    // FailAt throws, so the key is written only when a question exists and it answers true.
    // Without a question, an unknown host fails.
    if (!ask || !ask(hop.name(), fingerprint)) {
        FailAt(hop, QStringLiteral("its host key (%1) is not known: it is in none of %2. Test the "
                                   "connection once to check the key and trust it.")
                        .arg(fingerprint, KnownHostsFiles(ownFile).join(QStringLiteral(", "))));
    }
    // ssh_session_update_known_hosts writes to the SSH_OPTIONS_KNOWNHOSTS file, which is ownFile,
    // and that file's folder may not exist yet.
    QDir().mkpath(QFileInfo(ownFile).absolutePath());
    if (ssh_session_update_known_hosts(session) != SSH_OK) {
        FailAt(hop, QStringLiteral("its host key cannot be kept in %1: %2")
                        .arg(ownFile, LibraryError(session)));
    }
}

void CheckHostKey(ssh_session session, const SshHop& hop, const QString& ownFile,
                  const HostKeyQuestion& ask) {
    const ServerKey offered = ServerKeyOf(session);
    // Without a blob the lookup could only answer Unknown, so this fails here rather than ask
    // whether to trust the host.
    if (offered.blob.isEmpty()) FailAt(hop, QStringLiteral("it offered no host key we can read."));
    const HostKeyVerdict verdict =
        LookUpHostKey(KnownHostsFiles(ownFile), hop.host, hop.port, offered.type, offered.blob);
    const QString where = QStringLiteral("%1, line %2").arg(verdict.file).arg(verdict.line);
    // FailAt never returns, so the Revoked and Changed cases need no break.
    switch (verdict.state) {
        case HostKeyVerdict::State::Known:
            return;
        case HostKeyVerdict::State::Revoked:
            FailAt(hop, QStringLiteral("its host key (%1) is marked as revoked in %2.")
                            .arg(offered.fingerprint, where));
        case HostKeyVerdict::State::Changed:
            FailAt(hop, QStringLiteral("its host key (%1) is not the one kept for it in %2. The "
                                       "host may have been set up again, or someone may be "
                                       "intercepting the connection; remove that line only if "
                                       "you know that its key changed.")
                            .arg(offered.fingerprint, where));
        case HostKeyVerdict::State::Unknown:
            break;
    }
    // Reached only for Unknown.
    TrustNewHost(session, hop, ownFile, ask, offered.fingerprint);
}

// The key exchange asks first for the kinds of key the known hosts hold for the host, so that a
// host with several keys offers the one kept rather than look changed.
void PreferKnownKeyTypes(ssh_session session, const SshHop& hop, const QString& ownFile) {
    QStringList wanted;
    for (const QString& type : KnownHostKeyTypes(KnownHostsFiles(ownFile), hop.host, hop.port)) {
        // Known hosts lines store RSA keys as "ssh-rsa", while the algorithms offered in the key
        // exchange carry the SHA-2 signature names. That one type therefore stands for both of
        // them.
        if (type == u"ssh-rsa") {
            wanted << QStringLiteral("rsa-sha2-512") << QStringLiteral("rsa-sha2-256");
        } else {
            wanted << type;
        }
    }
    // If the files keep nothing for this host and port, libssh's own algorithm list is left in
    // place.
    if (wanted.isEmpty()) return;
    // The rest of the usual list follows without repeats. For example, a kept ecdsa-sha2-nistp256
    // key gives "ecdsa-sha2-nistp256,ssh-ed25519,ecdsa-sha2-nistp521,...".
    for (const QString& algorithm : QString::fromLatin1(kHostKeyAlgorithms).split(u',')) {
        if (!wanted.contains(algorithm)) wanted << algorithm;
    }
    ssh_options_set(session, SSH_OPTIONS_HOSTKEYS, wanted.join(u',').toLatin1().constData());
}

void SetOptions(ssh_session session, const SshHop& hop, const QString& ownFile) {
    // SSH_OPTIONS_PORT and SSH_OPTIONS_TIMEOUT take pointers to an unsigned int and a long, hence
    // these typed locals.
    const auto port = static_cast<unsigned>(hop.port);
    // False keeps libssh from reading ~/.ssh/config on its own, which could override values the
    // hop already carries.
    const bool readConfig = false;  // read by SshHopsTo, which knows the profile wins
    const long timeout = kConnectSeconds;
    // The home as HOME has it (libssh would take the password database's).
    ssh_options_set(session, SSH_OPTIONS_SSH_DIR,
                    QFile::encodeName(QDir::homePath() + QStringLiteral("/.ssh")).constData());
    ssh_options_set(session, SSH_OPTIONS_HOST, hop.host.toUtf8().constData());
    ssh_options_set(session, SSH_OPTIONS_PORT, &port);
    // An empty user leaves libssh's default user in place.
    if (!hop.user.isEmpty())
        ssh_options_set(session, SSH_OPTIONS_USER, hop.user.toUtf8().constData());
    // libssh's own known hosts file is set to Tablemill's, the file that TrustNewHost writes to.
    ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, QFile::encodeName(ownFile).constData());
    ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &readConfig);
    ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &timeout);
    if (!hop.proxyCommand.isEmpty()) {
        ssh_options_set(session, SSH_OPTIONS_PROXYCOMMAND, hop.proxyCommand.toUtf8().constData());
    }
    PreferKnownKeyTypes(session, hop, ownFile);
}

}  // namespace

void SshSessionFree::operator()(ssh_session_struct* session) const {
    // Runs wherever an SshSessionPtr goes away, including when FailAt throws after ssh_new
    // succeeded.
    ssh_disconnect(session);
    ssh_free(session);
}

QString SshKnownHostsFile() {
    // The result is "<settings folder>/<kSettingsApplication>.known_hosts".
    return SettingsStore::defaultFolder() + QLatin1Char('/') + kSettingsApplication +
           QStringLiteral(".known_hosts");
}

SshSessionPtr SshLogin(const SshHop& hop, const QString& ownKnownHosts, const HostKeyQuestion& ask,
                       int fd) {
    SshSessionPtr session(ssh_new());
    if (!session) {
        // The session would have owned fd. With no session, fd is closed here.
        if (fd >= 0) ::close(fd);
        FailAt(hop, QStringLiteral("out of memory."));
    }
    SetOptions(session.get(), hop, ownKnownHosts);
    // Set after SetOptions so the connection runs over the given socket, such as the previous
    // jump's pump, instead of dialling host and port.
    if (fd >= 0) ssh_options_set(session.get(), SSH_OPTIONS_FD, &fd);
    if (ssh_connect(session.get()) != SSH_OK) {
        FailAt(hop, QStringLiteral("it cannot be reached: %1").arg(LibraryError(session.get())));
    }
    // Checked before SshAuthenticate, so no password or key is offered to a host that fails the
    // check.
    CheckHostKey(session.get(), hop, ownKnownHosts, ask);
    SshAuthenticate(session.get(), hop);
    return session;
}

}  // namespace tablemill
