#pragma once

#include <csignal>
#include <memory>

class QSocketNotifier;

// Makes SIGTERM and SIGINT quit the application through its event loop, so that a
// process told to stop ends as one that quits: exec() returns, and what the entry
// point owns is destroyed in order (the user defaults wait for their last write).
// The signal handler only writes a byte to a pipe; the main thread reads it and
// calls QCoreApplication::quit().
//
// Make one on the main thread, after the application object and before exec(); the
// previous handlers come back when it is destroyed. One per process.
class TerminationSignalHandler {
public:
    TerminationSignalHandler();
    TerminationSignalHandler(const TerminationSignalHandler&) = delete;
    TerminationSignalHandler& operator=(const TerminationSignalHandler&) = delete;
    ~TerminationSignalHandler();

private:
    int readEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previousTerminate_ {};
    struct sigaction previousInterrupt_ {};
};
