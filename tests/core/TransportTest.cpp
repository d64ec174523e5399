#include <gtest/gtest.h>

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
#include "connection/SshTunnels.h"

using namespace tablemill;
using namespace tablemill::test;

namespace {

// The cipher of the session's own connection: empty when it is not encrypted.
QString SessionCipher(const QString& connectionString) {
    DatabaseSession session;
    session.open(connectionString);
    RowSet rows = session.query(QStringLiteral("SHOW STATUS LIKE 'Ssl_cipher'"));
    return rows.eof() ? QString() : rows.field(1).text();
}

}  // namespace

TEST(Transport, ASessionUsesTlsWhenTheServerOffersIt) {
    PrivateServer server(PrivateServer::Transport::Tls);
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
    bed.profiles[Side::Two] = ssh.through(bed.two.profile());
}

bool AsksToTrust(const ScriptedUser::Box& box) {
    return box.buttons == Buttons::YesNo && box.text.contains(QStringLiteral("is not known yet"));
}

}  // namespace

TEST(Transport, ASendThroughSshIsExactAfterOneQuestionToTrustTheHost) {
    TempSettings settings;  // its own known hosts file
    SshServer ssh;
    SendBed bed;
    Tunnel(bed, ssh);
    bed.one.exec("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(20), b BLOB)");
    bed.one.exec("INSERT INTO t SELECT seq, CONCAT('r', seq), UNHEX(MD5(seq)) FROM seq_1_to_5000");
    bed.two.exec("CREATE TABLE t (id INT)");
    bed.two.exec("INSERT INTO t VALUES (7)");

    bed.user.expectBoxWhere("the question to trust the SSH host", AsksToTrust, Answer::Yes);
    bed.user.expectMessage(kConnectionSuccessful);
    TestConnection(bed.user, bed.profiles, Side::Two);
    // Kept: nobody is asked again, not even by a send that has no one to ask.
    bed.listBoth();
    SendBed::select(bed.list1, {"t"});
    bed.user.expectOverwrite("t", Answer::Yes);
    const SendReport report = bed.send(Side::One);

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
    EXPECT_TRUE(openError(profile).contains(QStringLiteral("is not known")));
    // Answered No: the fixed message, the reason in its details.
    ScriptedUser user;
    user.expectBoxWhere("the question to trust the SSH host", AsksToTrust, Answer::No);
    user.expectMessage(kCouldNotConnect);
    TestConnection(user, FixedProfiles(profile, profile), Side::One);
    EXPECT_TRUE(user.boxes().back().details.contains(host))
        << user.boxes().back().details.toStdString();

    user.expectBoxWhere("the question to trust the SSH host", AsksToTrust, Answer::Yes);
    user.expectMessage(kConnectionSuccessful);
    TestConnection(user, FixedProfiles(profile, profile), Side::One);
    profile.sshKey = ssh.strangerKey();
    EXPECT_EQ(openError(profile), host + QStringLiteral(": it refused the key %1 for user %2.")
                                             .arg(ssh.strangerKey(), ssh.user()));
    // No certificate names the tunnel's loopback end: a clear refusal, not a validation error.
    profile.sshKey = ssh.clientKey();
    profile.sslMode = QStringLiteral("VERIFY_IDENTITY");
    profile.sslCa = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    EXPECT_TRUE(openError(profile).contains(QStringLiteral("Choose VERIFY_CA")));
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
    session.execute(QStringLiteral("SELECT 1"));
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

TEST(Transport, CompressionOnRequestAndASocketPathTypedAsTheServer) {
    ConnectionProfile compressed = ProfileFor(QString());
    compressed.compress = QStringLiteral("1");
    DatabaseSession session;
    session.open(BuildConnectionString(compressed, ConnectionStringStyle::Standard));
    RowSet status = session.query(QStringLiteral("SHOW SESSION STATUS LIKE 'Compression'"));
    EXPECT_EQ(status.field(1).text(), "ON");

    const QString socket = TestServerAddress().socket;
    if (socket.isEmpty()) GTEST_SKIP() << "the test server has no socket";
    ConnectionProfile typed = ProfileFor(QString());
    typed.server = socket;
    DatabaseSession local;
    local.open(BuildConnectionString(typed, ConnectionStringStyle::Standard));
    RowSet rows = local.query(QStringLiteral("SHOW SESSION STATUS LIKE 'Compression'"));
    EXPECT_EQ(rows.field(1).text(), "OFF");
}
