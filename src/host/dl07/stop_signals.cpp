#include "host/dl07/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <exception>

#include "host/live_clock.h"
#include "vpc/machine.h"

namespace host::dl07 {

namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t received = 0;
bool closed_pipe_ends_run = true;

// A signal handler, and what a closed pipe on standard output comes to.
void note_stop(int signal_number) {
    if (received == 0) received = signal_number;
    wake_live_clock();
}

// Stack enough for a sound library's open; far less than a thread's default,
// which may not be had when memory is short.
constexpr size_t blocking_call_stack_bytes = 1024 * 1024;

struct BlockingCall {
    const std::function<void()>* call;
    std::exception_ptr thrown;
    std::atomic<bool> returned{false};
};

void* run_blocking_call(void* state) {
    auto* blocking = static_cast<BlockingCall*>(state);
    try {
        (*blocking->call)();
    } catch (...) {
        blocking->thrown = std::current_exception();
    }
    blocking->returned = true;
    wake_live_clock();
    return nullptr;
}

}  // namespace

void catch_stop_signals() {
    for (int signal_number : stop_signals) {
        struct sigaction current {};
        sigaction(signal_number, nullptr, &current);
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = note_stop;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);
    closed_pipe_ends_run = previous.sa_handler != SIG_IGN;
}

void standard_output_pipe_closed() {
    if (closed_pipe_ends_run) note_stop(SIGPIPE);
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

bool call_unless_stopped(const std::function<void()>& call) {
    // Left to itself after a signal, the thread may outlive this frame.
    auto* blocking = new BlockingCall{&call, {}, {}};
    pthread_attr_t attributes;
    pthread_t thread;
    bool started = false;
    if (pthread_attr_init(&attributes) == 0) {
        started = pthread_attr_setstacksize(&attributes, blocking_call_stack_bytes) == 0 &&
                  pthread_create(&thread, &attributes, run_blocking_call, blocking) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!started) {
        // No thread to be had: the call blocks this one, and a signal waits for it.
        delete blocking;
        call();
        return stop_signal_received() == 0;
    }
    LiveClock clock;
    while (!blocking->returned && stop_signal_received() == 0) clock.wait_until(clock.now() + vpc::clock_hz);
    if (!blocking->returned) return false;
    pthread_join(thread, nullptr);
    std::exception_ptr thrown = blocking->thrown;
    delete blocking;
    if (thrown) std::rethrow_exception(thrown);
    return stop_signal_received() == 0;
}

}  // namespace host::dl07
