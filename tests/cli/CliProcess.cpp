/*
 * Runs the built command-line program for the tests and prepares the settings and databases it
 * reads. RunCli starts the program with a pipe as standard input and no controlling terminal,
 * waits for it to finish, and collects both outputs. On every run it also checks that the test
 * server's password never appears in them. StoreProfile writes a profile's fields through
 * SaveProfileField, and TwoDatabases fills a source and a destination before storing them as
 * profiles #1 and #2.
 */
#include "CliProcess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>

#include "TestServer.h"
#include "connection/ProfileSettings.h"

namespace tablemill::test {

QStringList CliRun::errLines() const {
    // Empty lines, including the one after a final newline, are dropped, so "a\nb\n" gives two
    // lines.
    return err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

CliRun RunCli(const QStringList& arguments, const QByteArray& input,
              const QMap<QString, QString>& environment) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Extra variables replace inherited ones of the same name.
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    // A session of its own has no controlling terminal: /dev/tty cannot be opened.
    process.setChildProcessModifier([] { setsid(); });
    process.start(QStringLiteral(TABLEMILL_CLI_PATH), arguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "tablemill-cli did not start";
        // A default CliRun has exit code -1 and empty outputs, so the caller's checks on it fail
        // as well.
        return {};
    }
    // Standard input is closed right after the input is written, so a program reading an answer
    // sees the end of input instead of waiting.
    process.write(input);
    process.closeWriteChannel();
    // Not a measure of speed: only a guard against a run that never ends.
    if (!process.waitForFinished(240'000)) ADD_FAILURE() << "tablemill-cli did not finish";
    CliRun run;
    // A run that crashed or was killed by a signal reports -1, which matches no exit code that a
    // test expects.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    const QString& password = TestServerAddress().password;
    EXPECT_FALSE(run.out.contains(password) || run.err.contains(password))
        << "the password was printed by: " << arguments.join(' ').toStdString();
    return run;
}

void StoreProfile(TempSettings& settings, Side side, const ConnectionProfile& profile) {
    SettingsStore& store = settings.store();
    // Only server, user, password, database and port are written; keys such as socket, SSL or SSH
    // keep whatever values they already had.
    SaveProfileField(store, side, ProfileField::Server, profile.server);
    SaveProfileField(store, side, ProfileField::User, profile.user);
    SaveProfileField(store, side, ProfileField::Password, profile.password);
    SaveProfileField(store, side, ProfileField::Database, profile.database);
    SaveProfileField(store, side, ProfileField::Port, profile.port);
}

TwoDatabases::TwoDatabases() {
    source.exec("CREATE TABLE kept (id INT, name VARCHAR(20))");
    source.exec("INSERT INTO kept VALUES (1, 'one'), (2, 'two'), (3, 'three')");
    source.exec("CREATE TABLE fresh (id INT)");
    source.exec("INSERT INTO fresh VALUES (10), (20)");
    destination.exec("CREATE TABLE kept (id INT, name VARCHAR(20))");
    destination.exec("INSERT INTO kept VALUES (99, 'old')");
    StoreProfile(settings, Side::One, source.profile());
    StoreProfile(settings, Side::Two, destination.profile());
}

QString UriOf(const ConnectionProfile& profile) {
    // The password is left out, so a run given this URI needs its password from elsewhere, such as
    // MYSQL_PWD or --password-stdin.
    return QStringLiteral("%1@%2:%3/%4")
        .arg(profile.user, profile.server, profile.port, profile.database);
}

}  // namespace tablemill::test
