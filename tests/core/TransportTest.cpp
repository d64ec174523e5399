/*
 * Tests how connections travel: TLS when the server offers it, plain text when it does not, SSH
 * tunnels, compression and a socket path given as the server. The SSH tests start their own sshd
 * (SshServer) and use TempSettings, which gives each test its own home, ~/.ssh and known-hosts
 * file. They cover the host-key question and its answers, hop resolution through an OpenSSH-style
 * config with Include, Match and ProxyJump, hashed known hosts, and refused keys. They also check
 * that a changed host key or a dropped tunnel produces an error naming the SSH host. ScriptedUser
 * expectations are queued before the call that raises the box; AnswerAllUser, installed by
 * SshTunnelScope, answers when no scripted user is passed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "AnswerAllUser.h"
#include "PrivateServer.h"
#include "ScriptedUser.h"
#include "SshServer.h"
#include "TempSettings.h"
#include "TestServer.h"
#include "TransferTestBed.h"
#include "connection/ConnectionTest.h"
#include "connection/DatabaseError.h"
#include "connection/DatabaseSession.h"
#include "connection/SshLogin.h"
#include "connection/SshRoute.h"
#include "connection/SshTunnels.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// The cipher of the session's own connection: empty when it is not encrypted.
QString SessionCipher(const QString& connectionString) {
    // Each call opens its own session, so the status read is that connection's own.
    DatabaseSession session;
    session.open(connectionString);
    RowSet rows = session.query(QStringLiteral("SHOW STATUS LIKE 'Ssl_cipher'"));
    // Field 1 is the status value. When there is no row, the result is an empty string.
    return rows.eof() ? QString() : rows.field(1).text();
}

}  // namespace

TEST(Transport, ASessionUsesTlsWhenTheServerOffersIt) {
    PrivateServer server(PrivateServer::Transport::Tls);
    // The empty argument is passed as the database name to connectionString.
    const QString cipher = SessionCipher(server.connectionString(QString()));
    EXPECT_FALSE(cipher.isEmpty()) << "the session is not encrypted";
}

TEST(Transport, AServerWithoutTlsStillConnectsInPlainText) {
    // The shared test server runs without TLS.
    EXPECT_EQ(SessionCipher(ConnectionStringFor(QString())), QString());
}

namespace {

// Profile #2 of `bed` through the test's own sshd, as the connection options set it.
void Tunnel(SendBed& bed, const SshServer& ssh) {
    // Profile #2 is replaced by a copy routed through the sshd. Profile #1 stays direct.
    bed.profiles[Side::Two] = ssh.through(bed.two.profile());
}

bool AsksToTrust(const ScriptedUser::Box& box) {
    // A box counts only when it has Yes/No buttons and the "not known yet" text, so other Yes/No
    // boxes do not match.
    return box.buttons == Buttons::YesNo && box.text.contains(QStringLiteral("is not known yet"));
}

}  // namespace

// The destination already holds a different table t with one row, so the send must ask before
// overwriting it.
TEST(Transport, ASendThroughSshIsExactAfterOneQuestionToTrustTheHost) {
    TempSettings settings;  // its own known hosts file
    SshServer ssh;
    SendBed bed;
    Tunnel(bed, ssh);
    bed.one.exec("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(20), b BLOB)");
    // seq_1_to_5000 gives ids 1 to 5000. UNHEX(MD5(seq)) makes 16 binary bytes per row, which
    // tests binary data through the tunnel.
    bed.one.exec("INSERT INTO t SELECT seq, CONCAT('r', seq), UNHEX(MD5(seq)) FROM seq_1_to_5000");
    bed.two.exec("CREATE TABLE t (id INT)");
    bed.two.exec("INSERT INTO t VALUES (7)");

    // The Yes answer adds the host to the kept keys, and the success message must come next.
    bed.user.expectBoxWhere("the question to trust the SSH host", AsksToTrust, Answer::Yes);
    bed.user.expectMessage(kConnectionSuccessful);
    // TestConnection on Side::Two is what raises the trust question, before any send happens.
    TestConnection(bed.user, bed.profiles, Side::Two);
    // Kept: nobody is asked again, not even by a send that has no one to ask.
    bed.listBoth();
    SendBed::select(bed.list1, {"t"});
    // The only box expected during the send is the overwrite question, answered Yes.
    bed.user.expectOverwrite("t", Answer::Yes);
    const SendReport report = bed.send(Side::One);

    // The report gives the row count, MatchingRows checks the values, and COUNT(*) shows that the
    // old row 7 is gone.
    ASSERT_EQ(report.tables.size(), 1u);
    EXPECT_EQ(report.tables[0].rows, 5000);
    EXPECT_EQ(MatchingRows(bed.one, bed.two, "t", {"id", "s", "b"}), 5000);
    EXPECT_EQ(bed.two.scalar("SELECT COUNT(*) FROM t"), "5000");
}

TEST(Transport, AnUnknownHostKeyAndARefusedKeyAreErrorsThatNameTheSshHost) {
    TempSettings settings;
    SshServer ssh;
    ScratchDatabase db;
    ConnectionProfile profile = ssh.through(db.profile());
    const QString host = QStringLiteral("SSH host 127.0.0.1:%1").arg(ssh.port());
    // The lambda returns an empty string when the open succeeds, and the error's description
    // otherwise.
    auto openError = [](const ConnectionProfile& p) {
        try {
            DatabaseSession session;
            session.open(BuildConnectionString(p, ConnectionStringStyle::Standard));
        } catch (const DatabaseError& e) {
            return e.description();
        }
        return QString();
    };
    // No one to ask (a send, a script): refused, and nothing is kept.
    EXPECT_TRUE(openError(profile).contains(host + QStringLiteral(": its host key (ssh-ed25519 "
                                                                  "SHA256:")));
    // The second call is refused again, which shows the first refusal kept nothing.
    EXPECT_TRUE(openError(profile).contains(QStringLiteral("is not known")));
    // Answered No: the fixed message, the reason in its details.
    ScriptedUser user;
    // No is answered, so TestConnection must end with kCouldNotConnect. The SSH host is named in
    // the details of the last box.
    user.expectBoxWhere("the question to trust the SSH host", AsksToTrust, Answer::No);
    user.expectMessage(kCouldNotConnect);
    TestConnection(user, FixedProfiles(profile, profile), Side::One);
    EXPECT_TRUE(user.boxes().back().details.contains(host))
        << user.boxes().back().details.toStdString();

    // This time Yes keeps the key, so the later errors come from the key and TLS steps and not
    // from host trust.
    user.expectBoxWhere("the question to trust the SSH host", AsksToTrust, Answer::Yes);
    user.expectMessage(kConnectionSuccessful);
    TestConnection(user, FixedProfiles(profile, profile), Side::One);
    // The host is now trusted, so the stranger key's refusal has its own exact message naming that
    // key and the user.
    profile.sshKey = ssh.strangerKey();
    EXPECT_EQ(openError(profile), host + QStringLiteral(": it refused the key %1 for user %2.")
                                             .arg(ssh.strangerKey(), ssh.user()));
    // No certificate names the tunnel's loopback end: a clear refusal, not a validation error.
    profile.sshKey = ssh.clientKey();
    // Through the tunnel the server is reached at a loopback address, so VERIFY_IDENTITY cannot
    // match a certificate. The error must point to VERIFY_CA instead.
    profile.sslMode = QStringLiteral("VERIFY_IDENTITY");
    profile.sslCa = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    EXPECT_TRUE(openError(profile).contains(QStringLiteral("Choose VERIFY_CA")));
}

namespace {

// The test home's ~/.ssh (see TempSettings).
QString SshDir(const TempSettings& settings) {
    // This is the test home's .ssh folder, created per test by TempSettings.
    return settings.home() + QStringLiteral("/.ssh");
}

void WriteFile(const QString& path, const QString& text) {
    QFile file(path);
    // When the open fails, the ASSERT fails the test and returns without writing.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text.toUtf8());
}

QString ReadFile(const QString& path) {
    QFile file(path);
    // An unreadable or missing file reads as an empty string, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Returns an empty string when the open succeeds, so tests compare the result with QString() to
// mean "connected".
QString OpenError(const ConnectionProfile& profile) {
    try {
        DatabaseSession session;
        session.open(BuildConnectionString(profile, ConnectionStringStyle::Standard));
    } catch (const DatabaseError& e) {
        return e.description();
    }
    return QString();
}

}  // namespace

// Hop order and values: target's ProxyJump names a then b, and a's own ProxyJump c puts c first. a
// takes alice and 2200 from the jump spec over its Port 1. b gets its HostName from the Match
// block. c comes from the included file, where %h gives c.example.com. User someone comes from
// Host *, but the profile's dbuser wins for target. %r expands to each hop's user, as in
// all_someone and all_dbuser.
TEST(Transport, SshHostsResolveThroughTheConfigAsOpenSshDoesAndTheProfileWins) {
    TempSettings settings;
    const QString dir = SshDir(settings);
    QDir().mkpath(dir + QStringLiteral("/conf.d"));
    WriteFile(dir + QStringLiteral("/config"), QStringLiteral("Include conf.d/*.conf\n"
                                                              "Host target\n"
                                                              "  HostName db.internal\n"
                                                              "  ProxyJump alice@a:2200,b\n"
                                                              "  User = configured\n"
                                                              "  Port 2222\n"
                                                              "Match originalhost b\n"
                                                              "  HostName b.example.com\n"
                                                              "Host a !b\n"
                                                              "  ProxyJump c\n"
                                                              "  HostName a.example.com\n"
                                                              "  Port 1\n"
                                                              "Host *\n"
                                                              "  User someone\n"
                                                              "  IdentityFile ~/.ssh/all_%r\n"));
    WriteFile(dir + QStringLiteral("/conf.d/c.conf"), QStringLiteral("Host c\n"
                                                                     "  HostName %h.example.com\n"
                                                                     "  IdentityFile ~/.ssh/c\n"
                                                                     "  IdentitiesOnly yes\n"));
    const QStringList files{dir + QStringLiteral("/config")};
    // Only this config file is read, so no system-wide config affects the result.
    const std::vector<SshHop> hops = SshHopsTo({"target", 0, "dbuser", {}, {}, {}}, files, "me");
    QStringList seen;
    for (const SshHop& hop : hops) seen << hop.user + QLatin1Char('@') + hop.name();
    EXPECT_EQ(seen,
              QStringList({"someone@c (c.example.com:22)", "alice@a (a.example.com:2200)",
                           "someone@b (b.example.com:22)", "dbuser@target (db.internal:2222)"}));
    // The identity files are c's own file followed by the Host * file with %r set to someone, each
    // expanded under the test home.
    EXPECT_EQ(hops[0].identityFiles, QStringList({dir + "/c", dir + "/all_someone"}));
    EXPECT_TRUE(hops[0].identitiesOnly);
    EXPECT_EQ(hops[3].identityFiles, QStringList({dir + "/all_dbuser"}));

    // An address matched by no Host block except * keeps the profile's port 2022 and takes User
    // someone from Host *. Its name has no alias part.
    const std::vector<SshHop> direct = SshHopsTo({"10.0.0.9", 2022, {}, {}, {}, {}}, files, "me");
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(direct[0].name(), "10.0.0.9:2022");
    EXPECT_EQ(direct[0].user, "someone");
}

TEST(Transport, AnAliasOfTheUsersSshConfigWhoseKeyTheUserKnowsConnectsWithoutAQuestion) {
    TempSettings settings;
    SshServer ssh;
    ScratchDatabase db;
    const QString dir = SshDir(settings);
    QFile::copy(ssh.clientKey(), dir + QStringLiteral("/db_key"));
    // db* !dbx matches dbssh. The Port from this block comes first, so Host *'s Port 1 is not
    // used. ~/.ssh/absent does not exist, and the connection still succeeds with db_key, which
    // comes after it.
    WriteFile(dir + QStringLiteral("/config"), QStringLiteral("Host db* !dbx\n"
                                                              "  HostName 127.0.0.1\n"
                                                              "  Port %1\n"
                                                              "  User %2\n"
                                                              "  IdentityFile ~/.ssh/absent\n"
                                                              "  IdentityFile ~/.ssh/db_key\n"
                                                              "  IdentitiesOnly yes\n"
                                                              "Host *\n"
                                                              "  Port 1\n")
                                                   .arg(ssh.port())
                                                   .arg(ssh.user()));
    // Hashed, as Debian's ssh keeps it (HashKnownHosts yes).
    const QString knownHosts = dir + QStringLiteral("/known_hosts");
    // The comment line stays first, so the key line is the second line of the file.
    WriteFile(knownHosts, "# kept by ssh\n" + ssh.knownHostsLine() + "\n");
    // ssh-keygen -H hashes the host names in place. The test requires exit code 0.
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-H"),
                                                         QStringLiteral("-f"), knownHosts}),
        0);
    const QString hashed = ReadFile(knownHosts);
    // "\n|1|" at the start of the second line shows the key entry is now hashed.
    ASSERT_TRUE(hashed.contains(QStringLiteral("\n|1|"))) << hashed.toStdString();

    ConnectionProfile profile = db.profile();
    profile.sshHost = QStringLiteral("dbssh");
    // Only the success message is queued, so any trust question would not match the script.
    ScriptedUser user;  // no question expected
    user.expectMessage(kConnectionSuccessful);
    TestConnection(user, FixedProfiles(profile, profile), Side::One);
    // The program's own known-hosts file must not be created when the user's file already vouches
    // for the host.
    EXPECT_FALSE(QFile::exists(SshKnownHostsFile())) << "the program kept a key the user has";
    // The user's hashed file must be byte for byte what ssh-keygen left.
    EXPECT_EQ(ReadFile(knownHosts), hashed) << "the user's known hosts were written";
}

TEST(Transport, ASendThroughAProxyJumpAliasIsExactAndEachHopIsChecked) {
    TempSettings settings;
    SshServer jump;
    SshServer ssh;
    SendBed bed;
    const QString dir = SshDir(settings);
    QFile::copy(jump.clientKey(), dir + QStringLiteral("/jump_key"));
    QFile::copy(ssh.clientKey(), dir + QStringLiteral("/db_key"));
    // %d and ~ both resolve to the test home, so the two IdentityFile lines point into the same
    // .ssh folder.
    WriteFile(dir + QStringLiteral("/config"), QStringLiteral("Host dbjump\n"
                                                              "  HostName 127.0.0.1\n"
                                                              "  Port %1\n"
                                                              "  IdentityFile %d/.ssh/jump_key\n"
                                                              "Host dbhost\n"
                                                              "  HostName 127.0.0.1\n"
                                                              "  Port %2\n"
                                                              "  ProxyJump dbjump\n"
                                                              "  IdentityFile ~/.ssh/db_key\n")
                                                   .arg(jump.port())
                                                   .arg(ssh.port()));
    // Only the jump host's key is known in advance, so the only question is about dbhost.
    WriteFile(dir + QStringLiteral("/known_hosts"), jump.knownHostsLine() + "\n");
    // Profile #2 names only the alias. Port, key and jump all come from the config.
    bed.profiles[Side::Two].sshHost = QStringLiteral("dbhost");
    bed.one.exec("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(20), b BLOB)");
    bed.one.exec("INSERT INTO t SELECT seq, CONCAT('r', seq), UNHEX(MD5(seq)) FROM seq_1_to_5000");

    // The jump host's key is the user's; the database's SSH host is asked about, by its name.
    const QString named = QStringLiteral("dbhost (127.0.0.1:%1)").arg(ssh.port());
    bed.user.expectBoxWhere(
        "the question to trust the SSH host behind the jump host",
        [&](const ScriptedUser::Box& box) { return AsksToTrust(box) && box.text.contains(named); },
        Answer::Yes);
    bed.user.expectMessage(kConnectionSuccessful);
    TestConnection(bed.user, bed.profiles, Side::Two);
    // After the Yes, the program's known-hosts file holds exactly one line: the key of dbhost.
    EXPECT_EQ(ReadFile(SshKnownHostsFile()).count(QLatin1Char('\n')), 1);
    bed.listBoth();
    SendBed::select(bed.list1, {"t"});
    // No box is queued for the send, so the kept key must carry it through both hops without a
    // question.
    const SendReport report = bed.send(Side::One);

    ASSERT_EQ(report.tables.size(), 1u);
    EXPECT_EQ(report.tables[0].rows, 5000);
    EXPECT_EQ(MatchingRows(bed.one, bed.two, "t", {"id", "s", "b"}), 5000);
}

TEST(Transport, AWrongKeyAndAChangedHostKeyAreRefusedNamingTheAliasAndItsHost) {
    TempSettings settings;
    SshServer ssh;
    ScratchDatabase db;
    const QString dir = SshDir(settings);
    QFile::copy(ssh.strangerKey(), dir + QStringLiteral("/wrong_key"));
    WriteFile(dir + QStringLiteral("/config"), QStringLiteral("Host dbssh\n"
                                                              "  HostName 127.0.0.1\n"
                                                              "  Port %1\n"
                                                              "  User %2\n"
                                                              "  IdentityFile ~/.ssh/wrong_key\n")
                                                   .arg(ssh.port())
                                                   .arg(ssh.user()));
    const QString knownHosts = dir + QStringLiteral("/known_hosts");
    WriteFile(knownHosts, "# kept by ssh\n" + ssh.changedKnownHostsLine() + "\n");
    ConnectionProfile profile = db.profile();
    profile.sshHost = QStringLiteral("dbssh");
    const QString host = QStringLiteral("SSH host dbssh (127.0.0.1:%1): ").arg(ssh.port());

    AnswerAllUser yes;  // even someone who would trust anything is not asked
    // Even with a user who answers Yes to everything, a changed key must be refused without a
    // question.
    const SshTunnelScope trusting(&yes);
    const QString changed = OpenError(profile);
    EXPECT_TRUE(changed.startsWith(host + QStringLiteral("its host key (ssh-ed25519 SHA256:")))
        << changed.toStdString();
    EXPECT_TRUE(changed.contains(
        QStringLiteral("is not the one kept for it in %1, line 2.").arg(knownHosts)))
        << changed.toStdString();

    // With the right host key in place, the next refusal comes from the key in the config, named
    // with its expanded path.
    WriteFile(knownHosts, ssh.knownHostsLine() + "\n");
    EXPECT_EQ(OpenError(profile),
              host + QStringLiteral("it refused user %1 with %2/wrong_key.").arg(ssh.user(), dir));
    // The profile's own key wins over the config's.
    profile.sshKey = ssh.clientKey();
    // An empty error means the connection was opened.
    EXPECT_EQ(OpenError(profile), QString());
}

TEST(Transport, ADroppedTunnelIsAnErrorThatNamesTheSshHost) {
    TempSettings settings;
    SshServer ssh;
    ScratchDatabase db;
    const ConnectionProfile profile = ssh.through(db.profile());
    AnswerAllUser yes;
    const SshTunnelScope trusting(&yes);
    DatabaseSession session;
    session.open(BuildConnectionString(profile, ConnectionStringStyle::Standard));
    // The first SELECT proves the route works before the sshd is killed.
    session.execute(QStringLiteral("SELECT 1"));
    // Killing the sshd breaks the tunnel under the open session, so the next statement must fail.
    ssh.kill();
    try {
        session.execute(QStringLiteral("SELECT 1"));
        FAIL() << "the session went on without its tunnel";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.description().contains(
            QStringLiteral("the SSH tunnel through 127.0.0.1:%1 dropped").arg(ssh.port())))
            << e.description().toStdString();
    }
}

// The compressed profile sets compress to "1", and the session status must read ON. The socket
// profile does not set compress, so OFF is expected there.
TEST(Transport, CompressionOnRequestAndASocketPathTypedAsTheServer) {
    ConnectionProfile compressed = ProfileFor(QString());
    compressed.compress = QStringLiteral("1");
    DatabaseSession session;
    session.open(BuildConnectionString(compressed, ConnectionStringStyle::Standard));
    RowSet status = session.query(QStringLiteral("SHOW SESSION STATUS LIKE 'Compression'"));
    EXPECT_EQ(status.field(1).text(), "ON");

    const QString socket = TestServerAddress().socket;
    // GTEST_SKIP here comes after the compression check, so that half has already run and is still
    // counted.
    if (socket.isEmpty()) GTEST_SKIP() << "the test server has no socket";
    ConnectionProfile typed = ProfileFor(QString());
    typed.server = socket;
    DatabaseSession local;
    local.open(BuildConnectionString(typed, ConnectionStringStyle::Standard));
    RowSet rows = local.query(QStringLiteral("SHOW SESSION STATUS LIKE 'Compression'"));
    EXPECT_EQ(rows.field(1).text(), "OFF");
}
