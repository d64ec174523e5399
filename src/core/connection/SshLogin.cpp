#include "SshLogin.h"

#include <libssh/libssh.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "DatabaseError.h"
#include "SettingsStore.h"

namespace tablemill {

namespace {

constexpr unsigned kSshFailure = 2000;  // CR_UNKNOWN_ERROR: the client side failed
constexpr long kConnectSeconds = 15;

[[noreturn]] void Fail(const SshTarget& target, const QString& what) {
    throw DatabaseError(kSshFailure, QStringLiteral("SSH host %1: %2").arg(target.name(), what));
}

QString LibraryError(ssh_session session) {
    return QString::fromUtf8(ssh_get_error(session));
}

// "ssh-ed25519 SHA256:..." of the key the host offered; empty when it offered none.
QString Fingerprint(ssh_session session) {
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session, &key) != SSH_OK) return {};
    QString text = QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(key)));
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == 0) {
        char* printable = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
        text += QLatin1Char(' ') + QString::fromLatin1(printable);
        ssh_string_free_char(printable);
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(key);
    return text;
}

void TrustNewHost(ssh_session session, const SshTarget& target, const QString& file,
                  const HostKeyQuestion& ask, const QString& fingerprint) {
    if (!ask || !ask(target.name(), fingerprint)) {
        Fail(target, QStringLiteral("its host key (%1) is not known: it is not in %2. Test the "
                                    "connection once to check the key and trust it.")
                         .arg(fingerprint, file));
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (ssh_session_update_known_hosts(session) != SSH_OK) {
        Fail(target, QStringLiteral("its host key cannot be kept in %1: %2")
                         .arg(file, LibraryError(session)));
    }
}

void CheckHostKey(ssh_session session, const SshTarget& target, const QString& file,
                  const HostKeyQuestion& ask) {
    const QString fingerprint = Fingerprint(session);
    switch (ssh_session_is_known_server(session)) {
        case SSH_KNOWN_HOSTS_OK:
            return;
        case SSH_KNOWN_HOSTS_CHANGED:
        case SSH_KNOWN_HOSTS_OTHER:
            Fail(target,
                 QStringLiteral("its host key (%1) is not the one kept for it in %2. The host "
                                "may have been set up again, or someone may be intercepting the "
                                "connection; remove its line from that file only if you know "
                                "that its key changed.")
                     .arg(fingerprint, file));
        case SSH_KNOWN_HOSTS_UNKNOWN:
        case SSH_KNOWN_HOSTS_NOT_FOUND:
            TrustNewHost(session, target, file, ask, fingerprint);
            return;
        case SSH_KNOWN_HOSTS_ERROR:
            break;
    }
    Fail(target, QStringLiteral("its host key cannot be checked: %1").arg(LibraryError(session)));
}

// True when the key file logged in; false when the host refused it.
bool LogInWithKey(ssh_session session, const SshTarget& target) {
    const QByteArray path = QFile::encodeName(target.key);
    const QByteArray passphrase = target.passphrase.toUtf8();
    ssh_key key = nullptr;
    const int read = ssh_pki_import_privkey_file(
        path.constData(), target.passphrase.isEmpty() ? nullptr : passphrase.constData(), nullptr,
        nullptr, &key);
    if (read == SSH_EOF) {
        Fail(target, QStringLiteral("the key file %1 cannot be read.").arg(target.key));
    }
    if (read != SSH_OK) {
        Fail(target, QStringLiteral("the key file %1 cannot be opened: it is not a private key, "
                                    "or its passphrase is wrong.")
                         .arg(target.key));
    }
    const int result = ssh_userauth_publickey(session, nullptr, key);
    ssh_key_free(key);
    if (result == SSH_AUTH_ERROR) Fail(target, LibraryError(session));
    return result == SSH_AUTH_SUCCESS;
}

void LogIn(ssh_session session, const SshTarget& target) {
    const QString user =
        target.user.isEmpty() ? QStringLiteral("(your own user name)") : target.user;
    if (!target.key.isEmpty() && LogInWithKey(session, target)) return;
    if (!target.password.isEmpty()) {
        const QByteArray password = target.password.toUtf8();
        if (ssh_userauth_password(session, nullptr, password.constData()) == SSH_AUTH_SUCCESS)
            return;
        Fail(target, QStringLiteral("it refused the password of user %1.").arg(user));
    }
    if (!target.key.isEmpty()) {
        Fail(target, QStringLiteral("it refused the key %1 for user %2.").arg(target.key, user));
    }
    if (ssh_userauth_publickey_auto(session, nullptr, nullptr) == SSH_AUTH_SUCCESS) return;
    Fail(target, QStringLiteral("it refused user %1: no key file or password is set, and it "
                                "accepted none of the SSH agent's or ~/.ssh's keys.")
                     .arg(user));
}

}  // namespace

QString SshTarget::name() const {
    return host + QLatin1Char(':') + QString::number(port);
}

void SshSessionFree::operator()(ssh_session_struct* session) const {
    ssh_disconnect(session);
    ssh_free(session);
}

QString SshKnownHostsFile() {
    return SettingsStore::defaultFolder() + QLatin1Char('/') + kSettingsApplication +
           QStringLiteral(".known_hosts");
}

SshSessionPtr SshLogin(const SshTarget& target, const QString& knownHostsFile,
                       const HostKeyQuestion& ask) {
    SshSessionPtr session(ssh_new());
    if (!session) Fail(target, QStringLiteral("out of memory."));
    const QByteArray host = target.host.toUtf8();
    const QByteArray user = target.user.toUtf8();
    const QByteArray known = QFile::encodeName(knownHostsFile);
    const auto port = static_cast<unsigned>(target.port);
    const bool readConfig = false;  // ~/.ssh/config would change what the profile says
    const long timeout = kConnectSeconds;
    ssh_options_set(session.get(), SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(session.get(), SSH_OPTIONS_PORT, &port);
    if (!user.isEmpty()) ssh_options_set(session.get(), SSH_OPTIONS_USER, user.constData());
    ssh_options_set(session.get(), SSH_OPTIONS_KNOWNHOSTS, known.constData());
    ssh_options_set(session.get(), SSH_OPTIONS_PROCESS_CONFIG, &readConfig);
    ssh_options_set(session.get(), SSH_OPTIONS_TIMEOUT, &timeout);
    if (ssh_connect(session.get()) != SSH_OK) {
        Fail(target, QStringLiteral("it cannot be reached: %1").arg(LibraryError(session.get())));
    }
    CheckHostKey(session.get(), target, knownHostsFile, ask);
    LogIn(session.get(), target);
    return session;
}

}  // namespace tablemill
