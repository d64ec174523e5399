#include "Interrupt.h"

#include <unistd.h>

#include <csignal>

namespace tablemill::cli::interrupt {

namespace {

std::atomic<bool> gStop{false};
volatile std::sig_atomic_t gSignal = 0;
volatile std::sig_atomic_t gGraceful = 0;
volatile std::sig_atomic_t gGuardedFd = -1;
termios gSaved{};

const char kInterrupted[] = "tablemill-cli: interrupted\n";

// Only async-signal-safe calls here: tcsetattr, write and _exit.
void Handle(int signal) {
    if (gSignal == 0) gSignal = signal;
    if (gGraceful != 0 && !gStop.exchange(true)) return;
    const int fd = gGuardedFd;
    if (fd >= 0) {
        tcsetattr(fd, TCSAFLUSH, &gSaved);
        [[maybe_unused]] const ssize_t n = write(fd, "\n", 1);
    }
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kInterrupted, sizeof kInterrupted - 1);
    _exit(128 + gSignal);
}

}  // namespace

void Install() {
    struct sigaction action {};
    action.sa_handler = Handle;
    sigemptyset(&action.sa_mask);
    // System calls restart, so the client library's reads are not cut short; waits on the
    // terminal use poll(), which a signal always interrupts.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

const std::atomic<bool>& StopFlag() {
    return gStop;
}

int Received() {
    return gSignal;
}

int ExitStatus() {
    return gSignal == 0 ? 0 : 128 + gSignal;
}

GracefulStop::GracefulStop() {
    gGraceful = 1;
}

GracefulStop::~GracefulStop() {
    gGraceful = 0;
}

void GuardTerminal(int fd, const termios& saved) {
    gSaved = saved;
    gGuardedFd = fd;
}

void ReleaseTerminal() {
    gGuardedFd = -1;
}

}  // namespace tablemill::cli::interrupt
