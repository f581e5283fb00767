#include "host/frontend.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace host {

namespace {

// With no picture to show and no key that could matter, nothing waits on
// the run between its outputs: it may go this far ahead of the wall clock,
// a few wakes a second, and stays within a moment of it all the same.
constexpr uint64_t longest_lead = vpc::clock_hz / 4;

}  // namespace

void Frontend::start_pacing(const vpc::Machine& machine) {
    if (pacing_started_) return;
    // Virtual time starts now, not when the front end was opened.
    pacing_started_ = true;
    if (listener_ != nullptr) listener_->pacing_starts();
    clock_.resync(machine.now());
    if (listener_ != nullptr) listener_->pacing_started(clock_);
}

Frontend::Paced Frontend::pace_to(vpc::Machine& machine, uint64_t clock) {
    start_pacing(machine);
    // A frame held back falls due before the machine's next event: it is
    // shown on time, the machine waiting for it.
    if (uint64_t showing = next_showing(); showing < clock) {
        Paced paced = wait_for(machine, clock, showing);
        if (paced != Paced::reached) return paced;
    }
    // Timer ticks and keys change nothing on screen until the next retrace,
    // and the sound plays behind the wall clock: the machine takes them at
    // once, and a speaker change is only known the earlier.
    if (clock != machine.next_retrace_clock()) return Paced::ran_ahead;
    switch (meet_retrace(machine)) {
    case Meet::on_time: break;
    case Meet::frame_late:
        if (clock > clock_.now()) return wait_for(machine, clock, vpc::retrace_clock(machine.retraces() + 2));
        break;
    case Meet::any_time:
        if (clock <= clock_.now() + longest_lead) return Paced::ran_ahead;
        break;
    }
    return wait_for(machine, clock, clock);
}

Frontend::Paced Frontend::wait_for(vpc::Machine& machine, uint64_t clock, uint64_t until) {
    if (listener_ != nullptr) listener_->run_halted(machine.now(), clock);
    for (;;) {
        // Frames held back fall due on the way.
        uint64_t wake_at = std::min(until, next_showing());
        LiveClock::Wake wake = input_waiting() ? LiveClock::Wake::input : clock_.wait_until(wake_at, input_fd());
        Served served = serve(machine, clock_.now(), wake == LiveClock::Wake::input);
        if (served.clock_stopped) {
            clock_.resync(machine.now());
            if (listener_ != nullptr) listener_->clock_moved(clock_);
        }
        if (closed_by_user()) return Paced::closed;
        show_due(clock_.now());
        if (served.key) return Paced::key;
        if (wake == LiveClock::Wake::reached && wake_at == until) return Paced::reached;
        if (wake == LiveClock::Wake::woken) return Paced::woken;
    }
}

Frontend::Paced Frontend::finish(vpc::Machine& machine) {
    if (!pacing_started_ || machine.free_running() || closed_by_user()) return Paced::reached;
    // The run lasts as long as it did on the machine, and its last frames
    // are shown as late as the rest.
    for (;;) {
        uint64_t until = machine.now();
        if (next_showing() != no_frame_held) until = std::max(until, next_showing());
        Paced paced = wait_for(machine, machine.now(), until);
        if (paced == Paced::key) continue;
        if (paced != Paced::reached || next_showing() == no_frame_held) return paced;
    }
}

void Frontend::pace(vpc::Machine& machine, uint64_t clock) {
    Paced paced;
    do paced = pace_to(machine, clock);
    while (paced == Paced::woken);
    if (paced == Paced::closed) machine.set_free_running(true);
}

void Frontend::stdout_written(vpc::Machine& machine, const uint8_t* bytes, size_t length) {
    if (pacing_started_ && !machine.free_running() && !closed_by_user()) {
        Paced paced;
        do paced = wait_for(machine, machine.now(), machine.now());
        while (paced == Paced::key);
    }
    // After a lost write nothing more goes out: a file with a gap in it
    // would pass for whole.
    while (length > 0 && output_error_ == 0) {
        ssize_t n = ::write(STDOUT_FILENO, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Standard output was left non-blocking by whoever gave it: wait for room.
            pollfd room{STDOUT_FILENO, POLLOUT, 0};
            if (::poll(&room, 1, -1) < 0 && errno != EINTR) output_error_ = errno;
            continue;
        }
        if (n <= 0) {
            output_error_ = n < 0 ? errno : EIO;
            return;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

}  // namespace host
