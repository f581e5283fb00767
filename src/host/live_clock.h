// Paces virtual time to the wall clock for a live run.
#pragma once
#include <stdint.h>

#include <chrono>

namespace host {

class LiveClock {
public:
    LiveClock();
    // Virtual time (timer clocks) that the wall clock stands at now, or at `when`.
    uint64_t now() const;
    uint64_t at(std::chrono::steady_clock::time_point when) const;
    // Restarts the count: virtual time `clock` is now, as after a pause or
    // when a run begins late.
    void resync(uint64_t clock);

    // Why a wait ended.
    enum class Wake {
        reached,  // the wall clock reached the time waited for
        input,    // the descriptor given has something to read
        woken,    // a signal came, or wake_live_clock() was called
    };
    // Sleeps until the wall clock reaches virtual time `clock` or something
    // else needs the run: input on `input_fd` (-1 for none), or a signal.
    // Returns at once with `reached` when the time has already come.
    Wake wait_until(uint64_t clock, int input_fd = -1) const;

private:
    std::chrono::steady_clock::time_point start_;
    uint64_t start_clock_ = 0;
};

// Ends the wait of a run in LiveClock::wait_until at once, whichever thread
// a signal landed on. Async-signal-safe: signal handlers call it.
void wake_live_clock();

}  // namespace host
