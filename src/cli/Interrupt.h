#pragma once

#include <termios.h>

#include <atomic>

// Ctrl-C (SIGINT) and SIGTERM. Outside a send a signal ends the program at once, with the
// terminal restored (a password prompt turns echo off). While a send runs, the first signal only
// asks it to stop cleanly, so that the table being copied stays as it was and the program can
// name what was completed; a second one ends the program at once.
namespace tablemill::cli::interrupt {

void Install();

// The flag a send watches (SendOptions::stop).
const std::atomic<bool>& StopFlag();
// The signal received, 0 when none.
int Received();
// 130 after SIGINT, 143 after SIGTERM, 0 when no signal came.
int ExitStatus();

// For the lifetime of the object a signal asks the send to stop instead of ending the program.
class GracefulStop {
  public:
    GracefulStop();
    ~GracefulStop();
    GracefulStop(const GracefulStop&) = delete;
    GracefulStop& operator=(const GracefulStop&) = delete;
};

// A terminal whose settings are changed for a while: a signal that ends the program first puts
// `saved` back on `fd`.
void GuardTerminal(int fd, const termios& saved);
void ReleaseTerminal();

}  // namespace tablemill::cli::interrupt
