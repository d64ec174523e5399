/*
 * Logs in to one SSH hop with libssh, trying methods in a fixed order and reporting each refusal
 * through FailAt with the hop and a reason. SshAuthenticate tries the profile's key, then its
 * password, and only with neither set falls back to LogInAsConfigured, which offers the agent and
 * the configured key files. OfferKey serves both key paths and sorts each outcome into accepted,
 * refused or locked, so the messages can tell a key the server turned down from one that needs a
 * passphrase.
 */
#include "SshAuth.h"

#include <libssh/libssh.h>

#include <QFile>
#include <QFileInfo>

#include "SshRoute.h"

namespace tablemill {

namespace {

enum class KeyResult { Accepted, Refused, Locked };

// Offers the private key in `path`. Locked: it cannot be opened without (this) passphrase.
KeyResult OfferKey(ssh_session session, const SshHop& hop, const QString& path,
                   const QString& passphrase) {
    const QByteArray file = QFile::encodeName(path);
    const QByteArray secret = passphrase.toUtf8();
    ssh_key key = nullptr;
    // Every import failure counts as Locked: a missing or wrong passphrase and a file that is no
    // private key look the same here. An empty passphrase is passed as none at all.
    if (ssh_pki_import_privkey_file(file.constData(),
                                    passphrase.isEmpty() ? nullptr : secret.constData(), nullptr,
                                    nullptr, &key) != SSH_OK) {
        return KeyResult::Locked;
    }
    const int result = ssh_userauth_publickey(session, nullptr, key);
    ssh_key_free(key);
    // SSH_AUTH_ERROR is a session failure rather than a refusal, so it goes to FailAt with
    // libssh's own message; any other non-success result counts as Refused.
    if (result == SSH_AUTH_ERROR) FailAt(hop, QString::fromUtf8(ssh_get_error(session)));
    return result == SSH_AUTH_SUCCESS ? KeyResult::Accepted : KeyResult::Refused;
}

// The profile's own key file: an error of its own when it cannot be read or opened.
bool LogInWithProfileKey(ssh_session session, const SshHop& hop) {
    // Checked before the import, so an unreadable file gets its own message instead of the
    // passphrase one.
    if (!QFileInfo(hop.key).isReadable()) {
        FailAt(hop, QStringLiteral("the key file %1 cannot be read.").arg(hop.key));
    }
    const KeyResult result = OfferKey(session, hop, hop.key, hop.passphrase);
    if (result == KeyResult::Locked) {
        FailAt(hop, QStringLiteral("the key file %1 cannot be opened: it is not a private key, "
                                   "or its passphrase is wrong.")
                        .arg(hop.key));
    }
    // A refused key returns false, so SshAuthenticate can still try the password.
    return result == KeyResult::Accepted;
}

QString UserOf(const SshHop& hop) {
    return hop.user.isEmpty() ? QStringLiteral("(your own user name)") : hop.user;
}

// The agent and the config's (or the default) key files, as OpenSSH offers them.
void LogInAsConfigured(ssh_session session, const SshHop& hop) {
    QStringList tried, locked;
    // The agent is skipped when IdentitiesOnly is set or no agent socket is in the environment; a
    // refusal there is recorded for the message.
    if (!hop.identitiesOnly && !qEnvironmentVariableIsEmpty("SSH_AUTH_SOCK")) {
        if (ssh_userauth_agent(session, nullptr) == SSH_AUTH_SUCCESS) return;
        tried << QStringLiteral("the SSH agent's keys");
    }
    for (const QString& path : hop.identityFiles) {
        if (!QFileInfo(path).isReadable()) continue;  // as OpenSSH: a missing key is no error
        const KeyResult result = OfferKey(session, hop, path, hop.passphrase);
        if (result == KeyResult::Accepted) return;
        (result == KeyResult::Locked ? locked : tried) << path;
    }
    // Example: the agent refuses and one configured key is locked; tried names only the agent's
    // keys, and the locked file is added below with the passphrase hint.
    QString why = tried.isEmpty() ? QStringLiteral(
                                        "it refused user %1: no key file or password is set, and "
                                        "neither the SSH agent nor ~/.ssh offers a key.")
                                        .arg(UserOf(hop))
                                  : QStringLiteral("it refused user %1 with %2.")
                                        .arg(UserOf(hop), tried.join(QStringLiteral(", ")));
    if (!locked.isEmpty()) {
        why += QStringLiteral(
                   " %1 needs its passphrase: add it to the SSH agent (ssh-add), or "
                   "set it as the private key file with its passphrase.")
                   .arg(locked.join(QStringLiteral(", ")));
    }
    FailAt(hop, why);
}

}  // namespace

void SshAuthenticate(ssh_session session, const SshHop& hop) {
    // The profile key comes first: accepted returns, refused falls through to the password when
    // one is set.
    if (!hop.key.isEmpty() && LogInWithProfileKey(session, hop)) return;
    if (!hop.password.isEmpty()) {
        const QByteArray password = hop.password.toUtf8();
        if (ssh_userauth_password(session, nullptr, password.constData()) == SSH_AUTH_SUCCESS)
            return;
        FailAt(hop, QStringLiteral("it refused the password of user %1.").arg(UserOf(hop)));
    }
    // With a key but no password, a refused key ends here without trying the agent or the config's
    // key files.
    if (!hop.key.isEmpty()) {
        FailAt(hop, QStringLiteral("it refused the key %1 for user %2.").arg(hop.key, UserOf(hop)));
    }
    LogInAsConfigured(session, hop);
}

}  // namespace tablemill
