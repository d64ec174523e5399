/*
 * Talks to the controlling terminal, which the constructor opens once and the destructor closes.
 * ask writes a prompt and reads one line from it. For a hidden answer it turns echo off around the
 * read and hands the saved settings to the interrupt guard. ReadLine waits with poll before each
 * one-byte read, so an interrupt can end the wait. TerminalColumns reports the width of the window
 * on a descriptor.
 */
#include "Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "Interrupt.h"

namespace tablemill::cli {

namespace {

// Loops because write may take only part of the buffer. An interrupted write is retried; any other
// error, or a write of zero bytes, gives up and leaves the rest unwritten.
void WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += n;
    }
}

}  // namespace

Terminal::Terminal() : fd_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}

Terminal::~Terminal() {
    if (fd_ >= 0) close(fd_);
}

std::optional<QString> Terminal::ask(const QString& prompt, bool hidden) {
    if (fd_ < 0) return std::nullopt;
    termios saved{};
    // Echo is turned off only when hidden was asked and the current settings could be read, since
    // without them there would be nothing to restore afterwards.
    const bool quiet = hidden && tcgetattr(fd_, &saved) == 0;
    if (quiet) {
        // Registered before echo changes, so that a signal arriving while echo is off can reach
        // the saved settings.
        interrupt::GuardTerminal(fd_, saved);
        termios noEcho = saved;
        noEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fd_, TCSAFLUSH, &noEcho);
    }
    // After echo is off, so that nothing typed once the prompt shows is echoed.
    WriteAll(fd_, prompt.toLocal8Bit());
    const std::optional<QByteArray> line = ReadLine(fd_);
    if (quiet) {
        // TCSAFLUSH also discards any typed input that has not been read yet.
        tcsetattr(fd_, TCSAFLUSH, &saved);
        interrupt::ReleaseTerminal();
        WriteAll(fd_, "\n");  // the Enter that echo did not show
    }
    if (!line) return std::nullopt;
    return QString::fromLocal8Bit(*line);
}

std::optional<QByteArray> ReadLine(int fd) {
    QByteArray line;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        // poll() returns on a signal even where reads restart, so Ctrl-C ends the wait.
        if (poll(&ready, 1, -1) < 0) {
            // A signal that set no interrupt restarts the wait; one that did (Received nonzero)
            // ends the read with nothing.
            if (errno == EINTR && interrupt::Received() == 0) continue;
            return std::nullopt;
        }
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR && interrupt::Received() == 0) continue;
        if (n < 0) return std::nullopt;
        // End of input with nothing read means there is no line at all; after a partial line, that
        // text is returned as the last line.
        if (n == 0) {
            if (line.isEmpty()) return std::nullopt;
            break;
        }
        if (c == '\n') break;
        line.append(c);
    }
    // A line ending in "\r\n" also loses its carriage return, so "abc\r\n" yields "abc".
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

int TerminalColumns(int fd) {
    winsize size{};
    // Returns 0 both when fd is not a terminal and when the window size cannot be read.
    if (!isatty(fd) || ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

}  // namespace tablemill::cli
