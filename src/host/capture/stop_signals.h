// SIGINT, SIGTERM and SIGHUP as a file descriptor that every wait of the
// capture polls beside what it waits for, so a stop request ends any wait at
// once. The signals are blocked from the start, so none comes in between a
// check and a wait; a child must unblock them before it starts a program.
#pragma once
#include <signal.h>

namespace host::capture {

class StopSignals {
public:
    // Before any thread or child is made. False if the descriptor cannot be
    // had; the signals then keep their default effect.
    bool install();
    // For poll(): readable once a stop signal is pending.
    int fd() const { return fd_; }
    // The stop signal received, or 0; once received it stays.
    int received();
    // In a forked child before exec: the mask and dispositions a program
    // expects. Async-signal-safe.
    static void reset_for_child();

private:
    int fd_ = -1;
    int received_ = 0;
};

}  // namespace host::capture
