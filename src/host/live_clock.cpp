#include "host/live_clock.h"

#include <thread>

#include "vpc/machine.h"

namespace host {

namespace {
using Nanoseconds = std::chrono::nanoseconds;
Nanoseconds to_wall(uint64_t clocks) {
    return Nanoseconds(static_cast<int64_t>(clocks * 1000000000ull / vpc::clock_hz));
}
}  // namespace

LiveClock::LiveClock() : start_(std::chrono::steady_clock::now()) {}

void LiveClock::resync(uint64_t clock) {
    start_ = std::chrono::steady_clock::now();
    start_clock_ = clock;
}

uint64_t LiveClock::now() const {
    auto elapsed = std::chrono::duration_cast<Nanoseconds>(std::chrono::steady_clock::now() - start_).count();
    return start_clock_ + static_cast<uint64_t>(elapsed) * vpc::clock_hz / 1000000000ull;
}

bool LiveClock::wait_until(uint64_t clock, std::chrono::milliseconds longest) {
    if (clock <= start_clock_) return true;
    auto target = start_ + to_wall(clock - start_clock_);
    auto limit = std::chrono::steady_clock::now() + longest;
    if (target > limit) {
        std::this_thread::sleep_until(limit);
        return false;
    }
    std::this_thread::sleep_until(target);
    return true;
}

}  // namespace host
