/*
 * Runs a private OpenSSH server for one test. The constructor generates host, client and stranger
 * keys with ssh-keygen in a temporary folder, authorises only the client key and writes a config
 * that listens on a free loopback port. It then starts sshd and waits until the port accepts
 * connections, throwing if that fails. kill() walks /proc to find every descendant of sshd, so
 * connections served in separate sessions end too. The remaining methods build known-hosts lines
 * and profile fields from the same folder, port and user.
 */
#include "SshServer.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <stdexcept>

namespace tablemill::test {

namespace {

void Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Waits at most 30 seconds; a timeout or a non-zero exit code throws with the tool's standard
    // error.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        throw std::runtime_error((program + QStringLiteral(" failed: ") +
                                  QString::fromLocal8Bit(process.readAllStandardError()))
                                     .toStdString());
    }
}

void MakeKey(const QString& path) {
    // `-N` with an empty argument gives a key without a passphrase; the tool writes `path` and
    // `path.pub`.
    Run(QStringLiteral("ssh-keygen"),
        {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
         QStringLiteral("-N"), QString(), QStringLiteral("-f"), path});
}

int FreePort() {
    QTcpServer probe;
    // Port 0 lets the system choose any free port; the probe closes on return, so sshd can bind
    // that number.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString CurrentUser() {
    const QString user = qEnvironmentVariable("USER");
    if (!user.isEmpty()) return user;
    // Used when USER is unset: "root" for uid 0, otherwise the numeric uid.
    return getuid() == 0 ? QStringLiteral("root") : QString::number(getuid());
}

void Write(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write an sshd file");
    file.write(text.toUtf8());
}

// The processes descended from `root`: sshd serves each connection in a child that starts a
// session of its own, out of reach of a signal to the server's process group.
QList<pid_t> Descendants(pid_t root) {
    QList<pid_t> found{root};
    // `found` grows while this loop runs, so each pid found is searched for children in turn; with
    // root 100, a child 200 whose parent is 100 is appended, and the pass for i = 1 then finds the
    // children of 200.
    for (qsizetype i = 0; i < found.size(); ++i) {
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool numeric = false;
            const pid_t pid = entry.toInt(&numeric);
            // Skips non-numeric entries of /proc and pids already collected.
            if (!numeric || found.contains(pid)) continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            // A process may exit between the listing and the open; it is skipped.
            if (!stat.open(QIODevice::ReadOnly)) continue;
            // "pid (name) state ppid ...": the name may hold spaces, so count from its ")".
            const QByteArray text = stat.readAll();
            // Skipping ") " leaves the state in fields[0] and the parent pid in fields[1]: "42 (my
            // proc) S 7 ..." gives "S", "7", ...
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toInt() == found[i]) found.append(pid);
        }
    }
    return found;
}

}  // namespace

SshServer::SshServer() : user_(CurrentUser()), port_(FreePort()) {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a folder for sshd");
    MakeKey(dir_.filePath(QStringLiteral("host_key")));
    MakeKey(clientKey());
    MakeKey(strangerKey());
    // Only the client key is authorised; the stranger key stays unknown, so the server refuses it.
    QFile::copy(clientKey() + QStringLiteral(".pub"), dir_.filePath(QStringLiteral("authorized")));
    // As root, sshd wants its privilege separation folder, which a fresh machine lacks.
    if (getuid() == 0) QDir().mkpath(QStringLiteral("/run/sshd"));
    // Binds to loopback only, keeps keys and the pid file in the temporary folder, allows
    // public-key login only, and admits only the current user.
    Write(dir_.filePath(QStringLiteral("sshd_config")),
          QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2/host_key\n"
                         "AuthorizedKeysFile %2/authorized\nPidFile %2/sshd.pid\nUsePAM no\n"
                         "StrictModes no\nPasswordAuthentication no\n"
                         "KbdInteractiveAuthentication no\nPermitRootLogin yes\n"
                         "AllowTcpForwarding yes\nAllowUsers %3\nLogLevel ERROR\n")
              .arg(QString::number(port_), dir_.path(), user_));
    // `-D` keeps sshd in the foreground so process_ tracks it; `-e` sends its log to standard
    // error, which is read when startup fails.
    process_.start(QStringLiteral("/usr/sbin/sshd"),
                   {QStringLiteral("-f"), dir_.filePath(QStringLiteral("sshd_config")),
                    QStringLiteral("-D"), QStringLiteral("-e")});
    // Up to 200 attempts, each waiting up to 100 ms to connect and then 50 ms; the first
    // connection returns, and an exited sshd ends the wait early.
    for (int i = 0; i < 200; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
        if (socket.waitForConnected(100)) return;
        if (process_.state() == QProcess::NotRunning) break;
        QThread::msleep(50);
    }
    throw std::runtime_error(
        ("sshd did not start: " + QString::fromLocal8Bit(process_.readAllStandardError()))
            .toStdString());
}

SshServer::~SshServer() {
    kill();
}

void SshServer::kill() {
    if (process_.state() == QProcess::NotRunning) return;
    // The list starts with sshd itself; SIGKILL reaches each connection's child even though it
    // runs in a session of its own.
    for (pid_t pid : Descendants(static_cast<pid_t>(process_.processId()))) ::kill(pid, SIGKILL);
    process_.waitForFinished(10000);
}

QString SshServer::publicKey(const QString& path) {
    QFile file(path + QStringLiteral(".pub"));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read a public key");
    // A .pub line is "type key comment"; keeping the first two fields drops the comment.
    return QString::fromLatin1(file.readAll()).split(u' ').mid(0, 2).join(u' ');
}

QString SshServer::knownHostsLine() const {
    // Bracketed "[host]:port" is the form OpenSSH records for a non-default port.
    return QStringLiteral("[127.0.0.1]:%1 %2")
        .arg(QString::number(port_), publicKey(dir_.filePath(QStringLiteral("host_key"))));
}

QString SshServer::changedKnownHostsLine() const {
    return QStringLiteral("[127.0.0.1]:%1 %2")
        .arg(QString::number(port_), publicKey(strangerKey()));
}

// Only the SSH fields are replaced; the database fields of `profile` stay as given.
ConnectionProfile SshServer::through(ConnectionProfile profile) const {
    profile.sshHost = QStringLiteral("127.0.0.1");
    profile.sshPort = QString::number(port_);
    profile.sshUser = user_;
    profile.sshKey = clientKey();
    return profile;
}

}  // namespace tablemill::test
