/*
 * Runs one MariaDB server per test through the sandbox script, in a temporary folder under
 * /dev/shm when that is writable. Construction runs the script's start action, then reads the env
 * file it wrote in the server folder to fill the address and the hosted account, from which
 * profile and connectionString are built. halt, resume and the destructor's stop go through the
 * same run, which throws when the script fails or runs past two minutes.
 */
#include "PrivateServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <QRegularExpression>
#include <stdexcept>
#include "connection/DatabaseSession.h"

namespace tablemill::test {

namespace {

// Takes the value of an "export NAME=value" line with any single quotes removed: export
// TABLEMILL_TEST_PORT='3307' gives 3307. A name with no such line gives an empty string, which
// hostedProfile treats as no hosted account.
QString EnvValue(const QString& envText, const QString& name) {
    const QRegularExpression line(QStringLiteral("^export %1='?(.*?)'?$").arg(name),
                                  QRegularExpression::MultilineOption);
    return line.match(envText).captured(1);
}

}  // namespace

namespace {
QString ServerFolderTemplate() {
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                             ? QStringLiteral("/dev/shm")
                             : QDir::tempPath();
    // QTemporaryDir replaces XXXXXX with random characters, so tests running side by side get
    // separate folders.
    return base + QStringLiteral("/tablemill-server-XXXXXX");
}
}  // namespace

// dir_ is created in the initializer list, before start checks that it is valid.
PrivateServer::PrivateServer(Transport transport) : dir_(ServerFolderTemplate()) {
    start(transport == Transport::Tls ? QStringList{QStringLiteral("--tls")} : QStringList{});
}

PrivateServer::PrivateServer(const QString& zone, const QStringList& options,
                             const QStringList& hosted)
    : dir_(ServerFolderTemplate()) {
    // The zone comes first, then the hosted settings, then each mariadbd option wrapped, so
    // "--sql-mode=ANSI" is passed as --option=--sql-mode=ANSI.
    QStringList arguments = QStringList{QStringLiteral("--tz=") + zone} + hosted;
    for (const QString& option : options) arguments.append(QStringLiteral("--option=") + option);
    start(arguments);
}

void PrivateServer::start(const QStringList& arguments) {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a folder for a private server");
    // The script works in a "server" subfolder; the env file is read only after the start action
    // has returned.
    serverDir_ = dir_.path() + QStringLiteral("/server");
    run(QStringLiteral("start"), arguments);
    QFile env(serverDir_ + QStringLiteral("/env"));
    if (!env.open(QIODevice::ReadOnly)) throw std::runtime_error("private server wrote no env");
    const QString text = QString::fromUtf8(env.readAll());
    address_ = {EnvValue(text, QStringLiteral("TABLEMILL_TEST_HOST")),
                EnvValue(text, QStringLiteral("TABLEMILL_TEST_PORT")),
                EnvValue(text, QStringLiteral("TABLEMILL_TEST_USER")),
                EnvValue(text, QStringLiteral("TABLEMILL_TEST_PASSWORD")),
                EnvValue(text, QStringLiteral("TABLEMILL_TEST_SOCKET")),
                EnvValue(text, QStringLiteral("TABLEMILL_TEST_SSL_CA"))};
    hostedUser_ = EnvValue(text, QStringLiteral("TABLEMILL_TEST_HOSTED_USER"));
    hostedPassword_ = EnvValue(text, QStringLiteral("TABLEMILL_TEST_HOSTED_PASSWORD"));
}

PrivateServer::~PrivateServer() {
    // A destructor must not let an exception out, so a failed stop is ignored.
    try {
        run(QStringLiteral("stop"));
    } catch (...) {
        // Nothing more to do: the folder goes with dir_.
    }
}

ConnectionProfile PrivateServer::profile(const QString& database) const {
    return {address_.host, address_.user, address_.password, database, address_.port};
}

ConnectionProfile PrivateServer::hostedProfile(const QString& database) const {
    // Fails loudly instead of returning a profile with an empty user when the env file named no
    // hosted user.
    if (hostedUser_.isEmpty()) throw std::runtime_error("the private server has no hosted account");
    return {address_.host, hostedUser_, hostedPassword_, database, address_.port};
}

QString PrivateServer::connectionString(const QString& database) const {
    return BuildConnectionString(profile(database), ConnectionStringStyle::Standard);
}

void PrivateServer::halt() {
    run(QStringLiteral("halt"));
}

void PrivateServer::resume() {
    run(QStringLiteral("resume"));
}

void PrivateServer::run(const QString& action, const QStringList& extra) {
    QProcess process;
    // The script's errors reach the test's own stderr; its ordinary output is discarded.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral(TABLEMILL_SANDBOX_SCRIPT),
                  QStringList{action, serverDir_} + extra);
    // Waits up to 120000 ms (two minutes); a timeout, a crash or a nonzero exit code all throw
    // with the action's name.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        throw std::runtime_error("mariadb-sandbox " + action.toStdString() + " failed");
    }
}

void PinTestSession(DatabaseSession& session) {
    session.setCharacterSet("utf8mb4");
    // The variables are set after the character set: sql_select_limit at 2^64-1, its largest
    // value, lifts any row limit, and a wait_timeout of 28800 seconds is eight hours, so an idle
    // test connection is not dropped.
    session.execute(
        QStringLiteral("SET SESSION time_zone = '+00:00', sql_mode = '', autocommit = 1, "
                       "sql_select_limit = 18446744073709551615, wait_timeout = 28800"));
}

}  // namespace tablemill::test
