/*
 * Starts the command-line program under forkpty, so the pseudo-terminal is its standard input,
 * output and controlling terminal while the test holds the master side. readSome gathers
 * everything the program writes into output_; waitFor and finish call it in 100 ms polls. type
 * writes keys to the master, and echoes reads the terminal settings through it. finish reaps the
 * child and sets pid_ to -1, so the destructor kills and waits only for a program that is still
 * running.
 */
#include "PtyProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <csignal>
#include <vector>

namespace tablemill::test {

namespace {
// Not a measure of speed: only a guard against a program that never ends.
constexpr qint64 kGuardMs = 240'000;
}  // namespace

PtyProcess::PtyProcess(const QStringList& arguments, int columns, const QString& stderrFile) {
    // argv[0] is the built program's path. argv's pointers point into args, so args must stay
    // alive until execv.
    std::vector<QByteArray> args{QByteArrayLiteral(TABLEMILL_CLI_PATH)};
    for (const QString& a : arguments) args.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray errPath = stderrFile.toLocal8Bit();
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    // The program sees a window of 24 rows and the requested width as its terminal size.
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    // Child branch: the stderr redirection happens after forkpty has attached the terminal, so it
    // replaces only standard error.
    if (pid_ == 0) {
        if (!errPath.isEmpty()) {
            const int fd = open(errPath.constData(), O_WRONLY | O_APPEND | O_CREAT, 0600);
            dup2(fd, STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        // Reached only when execv returns. _exit leaves the copied parent's destructors and atexit
        // handlers unrun in the child.
        _exit(127);
    }
}

PtyProcess::~PtyProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

bool PtyProcess::readSome(int timeoutMs) {
    pollfd ready{master_, POLLIN, 0};
    // A timeout counts as nothing read yet, so callers keep polling.
    if (poll(&ready, 1, timeoutMs) <= 0) return true;  // nothing yet
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    // On Linux, reading the master once every slave descriptor has closed fails with EIO, which
    // shows here as n < 0 and ends the reading loops.
    if (n <= 0) return false;  // the program closed the terminal
    output_.append(buffer, n);
    return true;
}

bool PtyProcess::waitFor(const QString& text) {
    const QByteArray wanted = text.toUtf8();
    QElapsedTimer guard;
    guard.start();
    while (!output_.contains(wanted)) {
        // Once the guard expires or the output ends, a last look at the buffer decides the result.
        if (guard.elapsed() > kGuardMs || !readSome(100)) return output_.contains(wanted);
    }
    return true;
}

void PtyProcess::type(const QByteArray& keys) {
    [[maybe_unused]] const ssize_t n = write(master_, keys.constData(), keys.size());
}

void PtyProcess::signal(int number) {
    kill(pid_, number);
}

int PtyProcess::finish() {
    QElapsedTimer guard;
    guard.start();
    // The terminal reads as closed once the program has ended.
    while (readSome(100)) {
        if (guard.elapsed() > kGuardMs) return -1;  // the destructor ends it
    }
    int status = 0;
    // If waitpid does not return this child, pid_ is left set, so the destructor still kills and
    // reaps it.
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    // A program ended by a signal gives -1 rather than a status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PtyProcess::echoes() const {
    termios settings{};
    // Master and slave share one set of terminal settings, so this shows the ECHO flag as the
    // program left it.
    return tcgetattr(master_, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
}

}  // namespace tablemill::test
