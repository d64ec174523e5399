/*
 * Checks OpenSSH-style host pattern matching and the known_hosts lookup, using files written into
 * a temporary folder. HashedName builds a hashed host entry, |1| followed by the base64 salt and
 * the base64 HMAC-SHA1 of the name. Write puts text into a named file and returns its path, so one
 * test can mix hashed, port-specific, wildcard and revoked lines across a user file and a system
 * file.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>

#include "connection/SshKnownHosts.h"
#include "connection/SshPatterns.h"

using namespace tablemill;

namespace {

// A known_hosts line whose name is hashed as `ssh-keygen -H` hashes it.
QByteArray HashedName(const QByteArray& name, const QByteArray& salt) {
    // The salt is the HMAC key and the host name is the message.
    const QByteArray mac = QMessageAuthenticationCode::hash(name, salt, QCryptographicHash::Sha1);
    return "|1|" + salt.toBase64() + '|' + mac.toBase64();
}

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile file(path);
    // A failed open is reported through EXPECT_TRUE, but the path is still returned.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

}  // namespace

// ? matches exactly one character and matching ignores case. In a list, a matching ! pattern
// rejects the host even when another pattern matches, and a list holding only negations matches
// nothing.
TEST(SshPatterns, MatchAsOpenSshDoesWithNegationWinning) {
    EXPECT_TRUE(SshGlobMatch("DB1.example.com", "db?.example.*"));
    EXPECT_FALSE(SshGlobMatch("db12.example.com", "db?.example.*"));
    EXPECT_TRUE(SshGlobMatch("anything", "*"));
    EXPECT_TRUE(SshPatternListMatch("db1.internal", {"*.internal", "bastion"}));
    EXPECT_FALSE(SshPatternListMatch("secret.internal", {"*.internal", "!secret.*"}));
    EXPECT_FALSE(SshPatternListMatch("elsewhere", {"!secret.*"}));
}

TEST(SshKnownHosts, HashedPortAndRevokedLinesCountAndAChangedKeyNamesItsLine) {
    QTemporaryDir dir;
    const QByteArray key = QByteArray("key one").toBase64();
    const QByteArray other = QByteArray("key two").toBase64();
    const QString user =
        Write(dir, "known_hosts",
              "# a comment\n"
              "\n" +
                  HashedName("db.example.com", "saltsaltsaltsaltsalt") + " ssh-ed25519 " + key +
                  "\n"
                  "[db.example.com]:2222 ssh-ed25519 " +
                  other + "\n");
    const QString system = Write(dir, "ssh_known_hosts",
                                 "@revoked * ssh-ed25519 " + QByteArray("stolen").toBase64() +
                                     "\n*.example.com ssh-rsa " + other + "\n");
    // The first file, own, is never written, so the lookup has to pass over a missing file.
    const QStringList files{dir.filePath("own"), user, system};
    using State = HostKeyVerdict::State;

    EXPECT_EQ(LookUpHostKey(files, "db.example.com", 22, "ssh-ed25519", "key one").state,
              State::Known);
    // On another port only the "[host]:port" line speaks; its key is another one.
    const HostKeyVerdict changed =
        LookUpHostKey(files, "db.example.com", 2222, "ssh-ed25519", "key one");
    EXPECT_EQ(changed.state, State::Changed);
    EXPECT_EQ(changed.file, user);
    // The [host]:2222 line is the fourth line of the user file, after the comment, the blank line
    // and the hashed line.
    EXPECT_EQ(changed.line, 4);
    // The @revoked wildcard in the system file matches any host offering the revoked key.
    EXPECT_EQ(LookUpHostKey(files, "db.example.com", 22, "ssh-ed25519", "stolen").state,
              State::Revoked);
    EXPECT_EQ(LookUpHostKey(files, "new.example.org", 22, "ssh-ed25519", "key one").state,
              State::Unknown);
    // The types kept for a host are asked for first, so an old RSA line is not a changed key.
    const QStringList types = KnownHostKeyTypes(files, "db.example.com", 22);
    // ssh-ed25519 comes from the hashed line and ssh-rsa from the *.example.com line; the port
    // 2222 line does not count for port 22.
    EXPECT_TRUE(types.contains("ssh-ed25519") && types.contains("ssh-rsa"));
}
