/*
 * Queues speaker changes and works out how each alters the level, while edges_before merges them
 * in clock order with the wave's own toggles.
 */
#include "host/sound/square_wave.h"

#include "contract.h"

namespace host::sound {

void SquareWave::add(const vpc::SpeakerChange& change) {
    PRECONDITION(change.clock >= last_added_clock_, "speaker changes arrive in clock order");
    last_added_clock_ = change.clock;
    changes_.push_back(change);
}

uint64_t SquareWave::next_change_clock() const {
    if (changes_.empty()) return UINT64_MAX;
    uint64_t clock = changes_.front().clock;
    // A late change moves up to where the edges end: clock 100 with edges done until 150 gives
    // 150.
    return clock > edges_done_until_ ? clock : edges_done_until_;
}

void SquareWave::apply(const vpc::SpeakerChange& change, uint64_t clock, int& delta) {
    uint32_t divisor = change.divisor == 0 ? 65536u : change.divisor;
    auto start_high = [&] {
        if (!audible()) return;
        level_ = 1;
        delta = 1;
        next_toggle_ = clock + half_period(true);
    };
    if (change.gate && !gate_) {
        // A rising gate reloads the count: the wave starts high, in phase.
        gate_ = true;
        divisor_ = next_divisor_ = divisor;
        start_high();
    } else if (!change.gate && gate_) {
        gate_ = false;
        // Back to rest from either side: +1 gives -1, -1 gives +1, and 0 makes no edge.
        delta = -level_;
        level_ = 0;
        divisor_ = next_divisor_ = divisor;
    } else if (gate_) {
        // A new count takes over when the current half-cycle ends.
        next_divisor_ = divisor;
        // Level 0 under an open gate means the old count was inaudible, so no half-cycle is left
        // to wait for.
        if (level_ == 0) {
            divisor_ = divisor;
            start_high();
        }
    } else {
        divisor_ = next_divisor_ = divisor;
    }
}

}  // namespace host::sound
