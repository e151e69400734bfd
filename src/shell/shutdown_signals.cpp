/*
 * Uses the self-pipe pattern: the signal handler writes one byte, and a socket notifier on the
 * read end runs the callback from the event loop.
 */
#include "shell/shutdown_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace shell {
namespace {

int signalPipe[2] = {-1, -1};

// Async-signal-safe: one byte into the pipe, read by the event loop.
void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    ssize_t ignored = ::write(signalPipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

}  // namespace

void installShutdownSignals() {
    // A second call does nothing. If the pipe cannot be made, no handler is installed.
    // Non-blocking mode keeps a full pipe from blocking the handler.
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART resumes system calls the signal interrupted.
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

void watchShutdownSignals(std::function<void()> onSignal) {
    if (signalPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onSignal = std::move(onSignal)] {
        char buf[16];
        // Every waiting byte is read first, so several signals queued together cause one call.
        while (::read(signalPipe[0], buf, sizeof buf) > 0) {}
        onSignal();
    });
}

}  // namespace shell
