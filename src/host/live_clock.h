// Paces virtual time to the wall clock for a live run.
#pragma once
#include <stdint.h>

#include <chrono>

namespace host {

class LiveClock {
public:
    LiveClock();
    // Sleeps until the wall clock reaches virtual time `clock` (timer clocks),
    // or at most `longest` so the caller can serve its events; true once reached.
    bool wait_until(uint64_t clock, std::chrono::milliseconds longest = std::chrono::milliseconds(10));
    // Virtual time that the wall clock stands at now.
    uint64_t now() const;
    // Restarts the count, as after a pause or when a run begins late.
    void resync(uint64_t clock);

private:
    std::chrono::steady_clock::time_point start_;
    uint64_t start_clock_ = 0;
};

}  // namespace host
