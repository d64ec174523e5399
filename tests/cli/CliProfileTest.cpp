#include <gtest/gtest.h>

#include <QFile>

#include "CliProcess.h"
#include "TestServer.h"
#include "connection/ConnectionTest.h"

using namespace tablemill;
using namespace tablemill::test;

TEST(CliProfile, SetsTheLoginScreensKeysAndPrintsThePasswordMasked) {
    TempSettings settings;
    const QString password = TestServerAddress().password;
    CliRun set = RunCli(
        {"profile", "2", "server=db.example", "user=shop", "database=", "port=3307", "password=-"},
        password.toUtf8() + "\n");
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_EQ(settings.value("MyServer2"), "db.example");
    EXPECT_EQ(settings.value("MyUser2"), "shop");
    EXPECT_EQ(settings.value("MyDatabase2"), "");
    EXPECT_EQ(settings.value("MyPort2"), "3307");
    EXPECT_EQ(settings.value("MyPassword2"), password);
    EXPECT_EQ(settings.value("MyServer"), "<absent>");  // profile #1 untouched

    const CliRun two = RunCli({"profile", "2"});
    EXPECT_EQ(two.exitCode, 0);
    EXPECT_EQ(two.out, "server=db.example\nuser=shop\npassword=********\ndatabase=\nport=3307\n");

    // A profile never set shows the login screen's defaults.
    const CliRun one = RunCli({"profile", "1"});
    EXPECT_EQ(one.out, "server=localhost\nuser=\npassword=\ndatabase=\nport=3306\n");
}

TEST(CliProfile, ValuesAreStoredExactlyAsGiven) {
    TempSettings settings;
    EXPECT_EQ(RunCli({"profile", "1", "password=a;b=c {x}", "user= spaced "}).exitCode, 0);
    EXPECT_EQ(settings.value("MyPassword"), "a;b=c {x}");
    EXPECT_EQ(settings.value("MyUser"), " spaced ");
}

TEST(CliProfile, MistypedArgumentsAreUsageErrorsThatDoNotEchoThem) {
    TempSettings settings;
    const CliRun bare = RunCli({"profile", "1", "hunter2secret"});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_FALSE(bare.err.contains("hunter2secret"));
    EXPECT_EQ(RunCli({"profile", "1", "pasword=x"}).exitCode, 2);
    EXPECT_EQ(RunCli({"profile", "3", "user=x"}).exitCode, 2);
    EXPECT_EQ(settings.value("MyUser"), "<absent>");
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
    EXPECT_TRUE(run.err.contains("/blocker/config")) << run.err.toStdString();
}

TEST(CliConnectionTest, EachMessageIsALineOnStandardErrorAndFailureExitsOne) {
    TempSettings settings;
    ScratchDatabase db;
    StoreProfile(settings, Side::One, db.profile());
    ConnectionProfile wrong = db.profile();
    wrong.password += "x";
    StoreProfile(settings, Side::Two, wrong);

    const CliRun good = RunCli({"test", "1"});
    EXPECT_EQ(good.exitCode, 0);
    EXPECT_EQ(good.err, kConnectionSuccessful + "\n");
    EXPECT_TRUE(good.out.isEmpty());

    const CliRun bad = RunCli({"test", "2"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err, kCouldNotConnect + "\n");
}

TEST(CliHelp, DocumentsEveryCommandWithAnExample) {
    const CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* command : {"profile", "test", "list", "send", "delete", "rename"}) {
        EXPECT_TRUE(help.out.contains(QStringLiteral("\n  %1 1|2").arg(command))) << command;
        EXPECT_TRUE(help.out.contains(QStringLiteral("tablemill-cli %1 ").arg(command))) << command;
    }
    EXPECT_TRUE(help.out.contains("--overwrite=ask|yes|no"));
    EXPECT_TRUE(RunCli({"--version"}).out.startsWith("tablemill-cli "));
    const CliRun unknown = RunCli({"copy", "1"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains("--help"));
}
