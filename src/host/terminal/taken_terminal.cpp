#include "host/terminal/taken_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "contract.h"
#include "host/live_clock.h"

namespace host::terminal {

namespace {

// Everything the signal handlers touch. Only async-signal-safe calls use it.
struct Taken {
    int fd = -1;
    termios found{};
    termios run{};
    // What the taker sends on taking the terminal and before giving it back
    // (a screen's own sequences), copied where a handler can write it
    // without allocating.
    char enter[TakenTerminal::longest_sequence];
    size_t enter_length = 0;
    char leave[TakenTerminal::longest_sequence];
    size_t leave_length = 0;
    volatile sig_atomic_t held = 0;
};
Taken taken;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;

// Every signal whose default action ends the process: a pipe closed under
// redirected output (SIGPIPE) ends it as surely as Ctrl-C does.
constexpr int fatal_signals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
                                 SIGXFSZ, SIGVTALRM, SIGPROF, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGSYS};
struct sigaction previous_fatal[sizeof fatal_signals / sizeof fatal_signals[0]];
bool fatal_armed[sizeof fatal_signals / sizeof fatal_signals[0]];
struct sigaction previous_stop, previous_continue, previous_winch;
// A stack overflow leaves no stack for the handler but this one.
alignas(16) char handler_stack[64 * 1024];
stack_t previous_handler_stack;

void write_quietly(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

// Async-signal-safe.
void give_back() {
    if (!taken.held) return;
    taken.held = 0;
    write_quietly(taken.fd, taken.leave, taken.leave_length);
    tcsetattr(taken.fd, TCSANOW, &taken.found);
}

// TCSANOW, never TCSAFLUSH: the keys typed meanwhile belong to the shell.
void hold() {
    tcsetattr(taken.fd, TCSANOW, &taken.run);
    write_quietly(taken.fd, taken.enter, taken.enter_length);
    taken.held = 1;
}

void on_fatal_signal(int signal_number) {
    int saved = errno;
    give_back();
    // The handler was installed with SA_RESETHAND | SA_NODEFER: the default
    // action now ends the process with the right status.
    raise(signal_number);
    errno = saved;
}

void on_stop(int) {
    int saved = errno;
    give_back();
    struct sigaction stop_default {};
    stop_default.sa_handler = SIG_DFL;
    sigemptyset(&stop_default.sa_mask);
    struct sigaction ours {};
    sigaction(SIGTSTP, &stop_default, &ours);
    raise(SIGTSTP);  // stops here until continued
    sigaction(SIGTSTP, &ours, nullptr);
    resumed = 1;
    wake_live_clock();
    errno = saved;
}

void on_continue(int) {
    resumed = 1;
    wake_live_clock();
}
void on_resize(int) {
    resized = 1;
    wake_live_clock();
}

void install(int signal_number, void (*handler)(int), int flags, struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, previous);
}

void arm_handlers() {
    stack_t ours{};
    ours.ss_sp = handler_stack;
    ours.ss_size = sizeof handler_stack;
    sigaltstack(&ours, &previous_handler_stack);
    for (size_t i = 0; i < sizeof fatal_signals / sizeof fatal_signals[0]; ++i) {
        struct sigaction current {};
        sigaction(fatal_signals[i], nullptr, &current);
        // A signal the caller ignores (nohup, a background job) stays
        // ignored, and one the program handles itself stays its own.
        fatal_armed[i] = current.sa_handler == SIG_DFL;
        if (fatal_armed[i])
            install(fatal_signals[i], on_fatal_signal, SA_RESETHAND | SA_NODEFER | SA_ONSTACK, &previous_fatal[i]);
    }
    install(SIGTSTP, on_stop, SA_RESTART | SA_NODEFER, &previous_stop);
    install(SIGCONT, on_continue, SA_RESTART, &previous_continue);
    install(SIGWINCH, on_resize, SA_RESTART, &previous_winch);
}

void disarm_handlers() {
    for (size_t i = 0; i < sizeof fatal_signals / sizeof fatal_signals[0]; ++i)
        if (fatal_armed[i]) sigaction(fatal_signals[i], &previous_fatal[i], nullptr);
    sigaction(SIGTSTP, &previous_stop, nullptr);
    sigaction(SIGCONT, &previous_continue, nullptr);
    sigaction(SIGWINCH, &previous_winch, nullptr);
    sigaltstack(&previous_handler_stack, nullptr);
}

}  // namespace

bool TakenTerminal::open(const char* use, std::string& error) {
    if (fd_ >= 0) return true;
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("no terminal to ") + use + " (/dev/tty: " + strerror(errno) + ")";
        return false;
    }
    if (tcgetpgrp(fd) != getpgrp()) {
        ::close(fd);
        error = "dl07 runs in the background of its terminal; start it in the foreground";
        return false;
    }
    fd_ = fd;
    return true;
}

bool TakenTerminal::take(const std::string& enter, const std::string& leave, std::string& error) {
    PRECONDITION(fd_ >= 0, "the terminal is opened before it is taken");
    if (taken_) return true;
    PRECONDITION(taken.fd < 0, "one terminal is taken at a time");
    PRECONDITION(enter.size() <= longest_sequence && leave.size() <= longest_sequence,
                 "what is sent on taking and giving back fits the handlers' copy");
    termios found{};
    if (tcgetattr(fd_, &found) != 0) {
        error = std::string("cannot set up the terminal: ") + strerror(errno);
        close();
        return false;
    }
    termios run = found;
    // Keys are noticed, not read: no echo, no line editing, so that what the
    // user types waits whole in the input queue for the shell. Ctrl-C still
    // signals; Ctrl-S must not freeze the picture while the tune plays on.
    run.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
    run.c_iflag &= static_cast<tcflag_t>(~IXON);
    run.c_cc[VMIN] = 1;
    run.c_cc[VTIME] = 0;

    static bool exit_hook_armed = false;
    if (!exit_hook_armed) {
        atexit(give_back);
        exit_hook_armed = true;
    }
    taken.fd = fd_;
    taken.found = found;
    taken.run = run;
    memcpy(taken.enter, enter.data(), enter.size());
    taken.enter_length = enter.size();
    memcpy(taken.leave, leave.data(), leave.size());
    taken.leave_length = leave.size();
    resized = 0;
    resumed = 0;
    arm_handlers();
    hold();
    taken_ = true;
    return true;
}

void TakenTerminal::close() {
    if (fd_ < 0) return;
    if (taken_) {
        give_back();
        disarm_handlers();
        taken.fd = -1;
        taken_ = false;
    }
    ::close(fd_);
    fd_ = -1;
}

bool TakenTerminal::take_resized() {
    if (!resized) return false;
    resized = 0;
    return true;
}

bool TakenTerminal::take_resumed() {
    if (!resumed) return false;
    resumed = 0;
    return true;
}

void TakenTerminal::retake() {
    if (taken_) hold();
}

}  // namespace host::terminal
