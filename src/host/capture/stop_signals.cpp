/*
 * Turns the blocked stop signals into reads from a signalfd: install() sets this up once,
 * received() polls it without waiting and remembers the first signal, and reset_for_child() undoes
 * the inherited state in a child.
 */
#include "host/capture/stop_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <initializer_list>

namespace host::capture {

namespace {

sigset_t stop_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    return set;
}

}  // namespace

bool StopSignals::install() {
    sigset_t set = stop_set();
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return false;
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        // Without the descriptor, signals left blocked would have no effect at all.
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        return false;
    }
    // A dead encoder shows as its exit status, told with its own words.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

int StopSignals::received() {
    signalfd_siginfo info;
    while (received_ == 0 && fd_ >= 0 && ::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        received_ = static_cast<int>(info.ssi_signo);
    return received_;
}

void StopSignals::reset_for_child() {
    // Both an ignored signal and the signal mask survive exec, so the new program would inherit
    // them.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
    sigaction(SIGXFSZ, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace host::capture
