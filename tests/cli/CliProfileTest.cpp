/*
 * Drives the profile, test and help commands of the built program end to end and checks what they
 * store, print and exit with. Each test gets its own settings folder from TempSettings and runs
 * the program through RunCli. It then reads the settings keys directly to see what was saved, for
 * example MyServer2 for profile #2 and MyServer for profile #1. The connection tests reach real
 * servers: a scratch database on the shared test server, a private server that speaks TLS, and an
 * SSH server for tunnels. The exit codes follow one scheme: 0 for success, 1 for a failed
 * connection or save, and 2 for a bad command line.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "CliProcess.h"
#include "PrivateServer.h"
#include "SshServer.h"
#include "TestServer.h"
#include "connection/ConnectionTest.h"
#include "connection/SshLogin.h"
#include "connection/SshRoute.h"

using namespace tablemill;
using namespace tablemill::test;

TEST(CliProfile, SetsTheLoginScreensKeysAndPrintsThePasswordMasked) {
    TempSettings settings;
    const QString password = TestServerAddress().password;
    // password=- reads the value from standard input, here the real password followed by a
    // newline, so the password never appears among the arguments.
    CliRun set = RunCli(
        {"profile", "2", "server=db.example", "user=shop", "database=", "port=3307", "password=-"},
        password.toUtf8() + "\n");
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    // Profile #2's keys end in 2, while profile #1's keys have no suffix, as MyServer below shows.
    EXPECT_EQ(settings.value("MyServer2"), "db.example");
    EXPECT_EQ(settings.value("MyUser2"), "shop");
    EXPECT_EQ(settings.value("MyDatabase2"), "");
    EXPECT_EQ(settings.value("MyPort2"), "3307");
    EXPECT_EQ(settings.value("MyPassword2"), password);
    // settings.value gives "<absent>" for a key that was never written, which tells it apart from
    // a key stored as empty, like MyDatabase2.
    EXPECT_EQ(settings.value("MyServer"), "<absent>");  // profile #1 untouched

    const CliRun two = RunCli({"profile", "2"});
    EXPECT_EQ(two.exitCode, 0);
    // Fields print in a fixed order from server to port, an empty database still gets its line,
    // and the password prints masked.
    EXPECT_EQ(two.out, "server=db.example\nuser=shop\npassword=********\ndatabase=\nport=3307\n");

    // A profile never set shows the login screen's defaults.
    const CliRun one = RunCli({"profile", "1"});
    EXPECT_EQ(one.out, "server=localhost\nuser=\npassword=\ndatabase=\nport=3306\n");

    // The connection options have keys of their own; paths are kept absolute, since the window
    // program starts in another folder.
    EXPECT_EQ(RunCli({"profile", "2", "socket=run/my.sock", "ssl-mode=verify_identity",
                      "ssl-ca=/etc/ca.pem"})
                  .exitCode,
              0);
    // run/my.sock is relative, so it is expected back resolved against the test's working folder.
    const QString socket = QDir::current().absoluteFilePath("run/my.sock");
    EXPECT_EQ(settings.value("MySocket2"), socket);
    // ssl-mode is stored in upper case: verify_identity comes back as VERIFY_IDENTITY.
    EXPECT_EQ(settings.value("MySslMode2"), "VERIFY_IDENTITY");
    EXPECT_EQ(settings.value("MySslCa2"), "/etc/ca.pem");
    // The connection options print only once they are set, after the five basic fields.
    EXPECT_EQ(RunCli({"profile", "2"}).out,
              "server=db.example\nuser=shop\npassword=********\ndatabase=\nport=3307\nsocket=" +
                  socket + "\nssl-mode=VERIFY_IDENTITY\nssl-ca=/etc/ca.pem\n");
}

TEST(CliProfile, ValuesAreStoredExactlyAsGiven) {
    TempSettings settings;
    // A value may hold semicolons, more = signs, braces and leading or trailing spaces; only the
    // first = separates the field from its value.
    EXPECT_EQ(RunCli({"profile", "1", "password=a;b=c {x}", "user= spaced "}).exitCode, 0);
    EXPECT_EQ(settings.value("MyPassword"), "a;b=c {x}");
    EXPECT_EQ(settings.value("MyUser"), " spaced ");
}

TEST(CliProfile, MistypedArgumentsAreUsageErrorsThatDoNotEchoThem) {
    TempSettings settings;
    // An argument without = exits 2, and its text must not appear in the message.
    const CliRun bare = RunCli({"profile", "1", "hunter2secret"});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_FALSE(bare.err.contains("hunter2secret"));
    // A misspelt field name and a side other than 1 or 2 are usage errors too.
    EXPECT_EQ(RunCli({"profile", "1", "pasword=x"}).exitCode, 2);
    EXPECT_EQ(RunCli({"profile", "3", "user=x"}).exitCode, 2);
    // Values that could only fail later are refused now, and nothing of the line is saved.
    for (const char* value : {"port=notaport", "port=70000", "port=0", "ssl-mode=sometimes"}) {
        // user=x comes first and is valid, so finding MyUser still absent afterwards shows that
        // the whole line is checked before anything is saved.
        const CliRun run = RunCli({"profile", "1", "user=x", value});
        EXPECT_EQ(run.exitCode, 2) << value;
        // Exactly two lines: the reason, then the usage line of profile.
        ASSERT_EQ(run.errLines().size(), 2) << run.err.toStdString();
        EXPECT_EQ(run.errLines()[1], "Usage: tablemill-cli profile 1|2 [FIELD=VALUE...]");
    }
    EXPECT_EQ(settings.value("MyUser"), "<absent>");
    EXPECT_EQ(settings.value("MyPort"), "<absent>");
}

TEST(CliProfile, ADamagedSettingsFileIsKeptAsideAndWrittenAfresh) {
    TempSettings settings;
    // The first section header has no closing bracket, which makes the file damaged, while the
    // value under the well-formed second header, MyUser, is still readable.
    const QByteArray damaged = "[Tablemill\nMyServer=lost\n[Tablemill]\nMyUser=kept\n";
    QFile file(settings.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();
    // Reading commands go on with what can be read, and say so.
    const CliRun shown = RunCli({"profile", "1"});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_TRUE(shown.out.contains("user=kept\n"));
    EXPECT_TRUE(shown.err.contains("is damaged")) << shown.err.toStdString();

    const CliRun mended = RunCli({"profile", "1", "server=db.example"});
    EXPECT_EQ(mended.exitCode, 0) << mended.err.toStdString();
    // The save keeps the damaged file byte for byte beside the new one under .damaged, and the
    // rewritten file keeps what could be read, as MyUser shows.
    QFile copy(settings.filePath() + ".damaged");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged);
    EXPECT_EQ(settings.value("MyServer"), "db.example");
    EXPECT_EQ(settings.value("MyUser"), "kept");
    const CliRun after = RunCli({"profile", "1"});
    // Once rewritten, the file reads without any warning.
    EXPECT_TRUE(after.err.isEmpty()) << after.err.toStdString();
}

TEST(CliProfile, ASaveThatFailsSaysWhyAndExitsOne) {
    TempSettings settings;
    QFile blocker(settings.folder() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder below a plain file can never be created.
    qputenv("XDG_CONFIG_HOME", (settings.folder() + "/blocker/config").toLocal8Bit());
    const CliRun run = RunCli({"profile", "1", "user=x"});
    EXPECT_EQ(run.exitCode, 1);
    // The error message names the folder that could not be made.
    EXPECT_TRUE(run.err.contains("/blocker/config")) << run.err.toStdString();
}

TEST(CliConnectionTest, EachMessageIsALineOnStandardErrorAndFailureExitsOne) {
    TempSettings settings;
    ScratchDatabase db;
    StoreProfile(settings, Side::One, db.profile());
    // Profile #2 points at the same database with a wrong password, so both runs carry the same
    // server label.
    ConnectionProfile wrong = db.profile();
    wrong.password += "x";
    StoreProfile(settings, Side::Two, wrong);

    // The label reads (server:port/database); for example, server h, port 3306 and database d give
    // (h:3306/d).
    const QString server =
        QStringLiteral("(%1:%2/%3)").arg(db.profile().server, db.profile().port, db.name());
    const CliRun good = RunCli({"test", "1"});
    EXPECT_EQ(good.exitCode, 0);
    ASSERT_EQ(good.errLines().size(), 1) << good.err.toStdString();
    // startsWith leaves room for whatever the success line adds after kConnectionSuccessful, such
    // as the TLS note checked further down.
    EXPECT_TRUE(good.errLines()[0].startsWith("MySQL #1 " + server + ": " + kConnectionSuccessful))
        << good.err.toStdString();
    EXPECT_TRUE(good.out.isEmpty());

    // The server's own reason and number, in one line.
    const CliRun bad = RunCli({"test", "2"});
    EXPECT_EQ(bad.exitCode, 1);
    ASSERT_EQ(bad.errLines().size(), 1) << bad.err.toStdString();
    EXPECT_TRUE(bad.errLines()[0].startsWith("MySQL #2 " + server + ": Access denied for user"));
    EXPECT_TRUE(bad.errLines()[0].endsWith("(1045)"));

    // --json writes a result object to standard output, and the flag works both after and before
    // the command, as the last check shows.
    const CliRun json = RunCli({"test", "2", "--json"});
    const QJsonObject result = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(result["side"].toInt(), 2);
    EXPECT_FALSE(result["connected"].toBool());
    EXPECT_EQ(result["error"].toObject()["number"].toInt(), 1045);
    EXPECT_TRUE(QJsonDocument::fromJson(RunCli({"--json", "test", "1"}).out.toUtf8())
                    .object()["connected"]
                    .toBool());
}

TEST(CliConnectionTest, TlsIsRequiredAndVerifiedForOneOffAndSavedConnections) {
    TempSettings settings;
    PrivateServer server(PrivateServer::Transport::Tls);
    const ServerAddress& a = server.address();
    // The password travels in MYSQL_PWD, so the URIs built below hold none.
    const QMap<QString, QString> password{{"MYSQL_PWD", a.password}};
    const auto test = [&](const QString& host, const QString& options) {
        // Builds user@host:port/?options with no database. The host is a parameter so that the
        // same server can be named in two ways.
        return RunCli({"test", "1", "--one",
                       QStringLiteral("%1@%2:%3/?%4").arg(a.user, host, a.port, options)},
                      {}, password);
    };
    const QString ca = "&ssl-ca=" + a.sslCa;
    // REQUIRED asks only for encryption, and the success line then mentions TLS.
    EXPECT_TRUE(test("127.0.0.1", "ssl-mode=REQUIRED").err.contains(", TLS "));
    // VERIFY_CA checks the certificate against ssl-ca but not the host name, so the numeric host
    // passes.
    EXPECT_EQ(test("127.0.0.1", "ssl-mode=VERIFY_CA" + ca).exitCode, 0);
    // The certificate is issued for localhost, not for 127.0.0.1.
    EXPECT_EQ(test("localhost", "ssl-mode=VERIFY_IDENTITY" + ca).exitCode, 0);
    // VERIFY_IDENTITY also checks the name, so the numeric host fails with exit code 1 and a
    // single error line.
    const CliRun wrongName = test("127.0.0.1", "ssl-mode=VERIFY_IDENTITY" + ca);
    EXPECT_EQ(wrongName.exitCode, 1);
    ASSERT_EQ(wrongName.errLines().size(), 1);
    EXPECT_TRUE(wrongName.errLines()[0].endsWith("(2026)")) << wrongName.err.toStdString();
    // The shared test server offers no TLS: REQUIRED refuses it rather than go on in clear.
    const ServerAddress& plain = TestServerAddress();
    const CliRun clear = RunCli(
        {"test", "1", "--one",
         QStringLiteral("%1@%2:%3/?ssl-mode=REQUIRED").arg(plain.user, plain.host, plain.port)},
        {}, {{"MYSQL_PWD", plain.password}});
    EXPECT_EQ(clear.exitCode, 1);
    EXPECT_TRUE(clear.err.contains("does not offer it. (2026)")) << clear.err.toStdString();

    // A saved profile keeps the same settings.
    StoreProfile(settings, Side::One, server.profile(QString()));
    // The stored profile names the numeric host, so VERIFY_IDENTITY refuses it until server is
    // changed to the name on the certificate.
    EXPECT_EQ(RunCli({"profile", "1", "ssl-mode=VERIFY_IDENTITY", "ssl-ca=" + a.sslCa}).exitCode,
              0);
    EXPECT_EQ(RunCli({"test", "1"}).exitCode, 1);
    EXPECT_EQ(RunCli({"profile", "1", "server=localhost"}).exitCode, 0);
    EXPECT_EQ(RunCli({"test", "1"}).exitCode, 0);
}

TEST(CliHelp, DocumentsEveryCommandWithAnExample) {
    const CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Each command needs both a "  name 1|2" entry and an example that begins "tablemill-cli name
    // ".
    for (const char* command : {"profile", "test", "list", "send", "delete", "rename"}) {
        EXPECT_TRUE(help.out.contains(QStringLiteral("\n  %1 1|2").arg(command))) << command;
        EXPECT_TRUE(help.out.contains(QStringLiteral("tablemill-cli %1 ").arg(command))) << command;
    }
    EXPECT_TRUE(help.out.contains("--overwrite=ask|yes|no"));
    EXPECT_TRUE(RunCli({"--version"}).out.startsWith("tablemill-cli "));
    // Help after a command is that command's, whatever else the line holds.
    for (const char* command : {"profile", "test", "list", "send", "delete", "rename"}) {
        const CliRun one = RunCli({command, "--help"});
        EXPECT_EQ(one.exitCode, 0) << command;
        EXPECT_TRUE(one.out.startsWith(QStringLiteral("Usage: tablemill-cli %1 1|2").arg(command)))
            << one.out.toStdString();
        EXPECT_TRUE(one.err.isEmpty());
    }
    // --help still wins when other options come before it; --dry-run in the output shows that the
    // help of send was printed.
    EXPECT_TRUE(RunCli({"send", "1", "-y", "--help"}).out.contains("--dry-run"));
}

TEST(CliHelp, EveryBadCommandLineExitsTwoWithItsReasonAndTheUsageLine) {
    TempSettings settings;
    const QString password = QStringLiteral("Pw-in-a-uri-42");
    // The lines cover: options placed before the command, an unknown command, an empty line, a
    // missing or conflicting table choice, a bad or valueless --overwrite, contradicting answers,
    // an unknown option, a bad side, extra arguments, options a command does not take, missing
    // option files, and URIs with a password, a port out of range, a bad ssl-mode or an unknown
    // key.
    const QList<QStringList> lines = {
        {"-h", "127.0.0.1", "-u", "shop", "send", "1", "orders"},
        {"copy", "1"},
        {},
        {"send", "1"},
        {"send", "1", "--all", "orders"},
        {"send", "1", "--overwrite=maybe", "orders"},
        {"send", "1", "--overwrite"},
        {"send", "1", "-y", "-n", "orders"},
        {"send", "1", "--bogus", "orders"},
        {"list", "3"},
        {"list", "1", "extra"},
        {"list", "1", "--all"},
        {"delete", "1", "--json", "t"},
        {"profile", "1", "--one", "u@h/db"},
        {"list", "1", "--defaults-file", "/nonexistent/my.cnf"},
        {"list", "1", "--one", "u@h/db", "--defaults-file", "/nonexistent/my.cnf"},
        {"list", "1", "--one", "shop:" + password + "@db.example/shop"},
        {"list", "1", "--one", "shop@db.example:99999/shop"},
        {"list", "1", "--one", "shop@db.example/shop?ssl-mode=sometimes"},
        {"list", "1", "--one", "shop@db.example/shop?colour=blue"},
    };
    for (const QStringList& line : lines) {
        const CliRun run = RunCli(line);
        const std::string shown = line.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, 2) << shown;
        ASSERT_EQ(run.errLines().size(), 2) << shown << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.errLines()[0].startsWith("tablemill-cli: ")) << shown;
        EXPECT_TRUE(run.errLines()[1].startsWith("Usage: tablemill-cli ")) << shown;
        // The password written into one of the URIs must not be echoed in the reason.
        EXPECT_FALSE(run.err.contains(password));
        EXPECT_TRUE(run.out.isEmpty()) << shown;
    }
    // None of the bad lines may create the settings file.
    EXPECT_FALSE(QFile::exists(settings.filePath()));
}

TEST(CliProfile, AnSshTunnelAndCompressionForSavedAndOneOffConnections) {
    TempSettings settings;
    SshServer ssh;
    const ConnectionProfile direct = ProfileFor(QString());
    StoreProfile(settings, Side::Two, direct);
    const QString address = QStringLiteral("%1@127.0.0.1:%2").arg(ssh.user()).arg(ssh.port());
    // ssh=user@host:port is split and stored as separate host, port and user keys, and
    // ssh-passphrase=- takes the passphrase from standard input.
    EXPECT_EQ(RunCli({"profile", "2", "ssh=" + address, "ssh-key=" + ssh.clientKey(), "compress=1",
                      "ssh-passphrase=-"},
                     "unused passphrase\n")
                  .exitCode,
              0);
    EXPECT_EQ(settings.value("MySshHost2"), "127.0.0.1");
    EXPECT_EQ(settings.value("MySshPort2"), QString::number(ssh.port()));
    EXPECT_EQ(settings.value("MySshUser2"), ssh.user());
    EXPECT_EQ(settings.value("MySshPassphrase2"), "unused passphrase");
    // The SSH fields print after the others, with the passphrase masked.
    EXPECT_TRUE(RunCli({"profile", "2"})
                    .out.endsWith("ssh=" + address + "\nssh-key=" + ssh.clientKey() +
                                  "\nssh-passphrase=********\ncompress=1\n"));

    // Nobody at a terminal to trust the new host key: refused, naming the SSH host.
    const CliRun unknown = RunCli({"test", "2"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains("SSH host 127.0.0.1:" + QString::number(ssh.port()) +
                                     ": its host key"))
        << unknown.err.toStdString();
    // An empty value stores an empty string rather than removing the key: MySshHost2 reads back as
    // "".
    EXPECT_EQ(RunCli({"profile", "2", "ssh-passphrase=", "ssh="}).exitCode, 0);
    EXPECT_EQ(settings.value("MySshHost2"), "");

    // Trusted once (as a person would at the terminal), the one-off form reaches it too.
    SshLogin(SshHopsTo({"127.0.0.1", ssh.port(), ssh.user(), ssh.clientKey(), {}, {}}).back(),
             SshKnownHostsFile(), [](const QString&, const QString&) { return true; });
    const CliRun oneOff =
        RunCli({"--two", UriOf(direct) + "?ssh=" + address + "&ssh-key=" + ssh.clientKey(),
                "--compress", "--password-stdin", "test", "2"},
               direct.password.toUtf8() + "\n");
    EXPECT_EQ(oneOff.exitCode, 0) << oneOff.err.toStdString();
}
