/*
 * Keeps the first stop signal's number for the run to poll, and at the end lets the process die by
 * that same signal. The handler does no cleanup itself; end_by_signal never returns, so whatever
 * must be given back has to be given back before it.
 */
#include "host/dl07/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include "host/live_clock.h"

namespace host {

namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t received = 0;

void on_stop_signal(int signal_number) {
    if (received == 0) received = signal_number;
    // The number is stored first, so a run woken here already finds it.
    wake_live_clock();
}

}  // namespace

void catch_stop_signals() {
    for (int signal_number : stop_signals) {
        struct sigaction current {};
        sigaction(signal_number, nullptr, &current);
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
}

int stop_signal_received() { return received; }

void end_by_signal(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    // Were the signal blocked, raise would leave it pending and return.
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);  // not reached: the default action of each ends the process
}

}  // namespace host
