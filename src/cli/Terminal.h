#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tablemill::cli {

// The controlling terminal (/dev/tty), where questions and password prompts go, so that
// redirecting standard input or standard error never hides them. Absent when the program runs
// without one (cron, a service, a test).
class Terminal {
  public:
    Terminal();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool available() const { return fd_ >= 0; }
    // Writes `prompt` and reads one line; `hidden` turns echo off meanwhile. Nothing at the end
    // of input or when a signal came.
    std::optional<QString> ask(const QString& prompt, bool hidden);

  private:
    int fd_ = -1;
};

// One line of `fd` without its line ending, read byte by byte so that other readers of the
// same input find the rest. Nothing at the end of input (when nothing was read) or when a
// signal came.
std::optional<QByteArray> ReadLine(int fd);

// Columns of the terminal on `fd`; 0 when it is not a terminal or does not say.
int TerminalColumns(int fd);

}  // namespace tablemill::cli
