/*
 * Turns SIGTERM and SIGINT into an orderly quit by way of a pipe. The signal handler writes a
 * byte, the notifier on the read end wakes the event loop, and its slot drains the pipe and quits.
 * The write end is a global because a signal handler receives no context.
 */
#include "linux/TerminationSignalHandler.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// The pipe's write end, for the signal handler; -1 while no handler is installed.
volatile std::sig_atomic_t signalWriteEnd = -1;

// Restricted to async-signal-safe calls; errno is restored because the interrupted code may be
// about to read it.
void onTerminationSignal(int signal)
{
    const int savedErrno = errno;
    const auto byte = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(signalWriteEnd, &byte, 1); // a full pipe already holds a quit
    errno = savedErrno;
}

} // namespace

TerminationSignalHandler::TerminationSignalHandler()
{
    if (signalWriteEnd != -1) {
        throw std::logic_error("A termination signal handler is already installed.");
    }
    int ends[2];
    // Non-blocking on both ends: the handler never stalls on a full pipe, and the draining loop
    // ends once it is empty.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("Could not make a pipe for termination signals: " + std::to_string(errno));
    }
    readEnd_ = ends[0];
    signalWriteEnd = ends[1];

    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [fd = readEnd_] {
        char bytes[64];
        while (::read(fd, bytes, sizeof bytes) > 0) {}
        QCoreApplication::quit();
    });

    // Installed last, when the pipe and notifier can already take a signal.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerminate_);
    ::sigaction(SIGINT, &action, &previousInterrupt_);
}

// Restores the old handlers first, so later signals do not reach a closed pipe.
TerminationSignalHandler::~TerminationSignalHandler()
{
    ::sigaction(SIGTERM, &previousTerminate_, nullptr);
    ::sigaction(SIGINT, &previousInterrupt_, nullptr);
    notifier_.reset();
    const int writeEnd = signalWriteEnd;
    signalWriteEnd = -1;
    ::close(writeEnd);
    ::close(readEnd_);
}
