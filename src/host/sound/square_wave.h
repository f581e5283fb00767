// Timer channel 2 as the speaker sees it: a square wave gated on and off,
// turned into the level changes (edges) it makes and the clocks they fall on.
#pragma once
#include <stdint.h>

#include <deque>

#include "vpc/machine.h"

namespace host::sound {

class SquareWave {
public:
    // Tones whose half-period is shorter than a sample of `sample_rate` cannot
    // be sampled or heard; the speaker then rests at the wave's mean.
    explicit SquareWave(int sample_rate) : sample_rate_(static_cast<uint64_t>(sample_rate)) {}

    // Changes arrive in clock order: none before the one added last. One
    // may come after edges up to its clock were handed out; it then takes
    // effect where they end.
    void add(const vpc::SpeakerChange& change);

    // Hands every edge before `horizon` to `edge(clock, delta)`, in clock
    // order. The level steps between -1, 0 (at rest) and +1.
    template <typename EdgeSink>
    void edges_before(uint64_t horizon, EdgeSink&& edge);

private:
    void apply(const vpc::SpeakerChange& change, uint64_t clock, int& delta);
    bool audible() const { return static_cast<uint64_t>(divisor_) * sample_rate_ >= 2 * vpc::clock_hz; }
    // Mode 3 of the timer: an odd count stays high half a clock longer than low.
    uint32_t half_period(bool high) const { return high ? (divisor_ + 1) / 2 : divisor_ / 2; }
    // The next change, no earlier than the edges already handed out.
    uint64_t next_change_clock() const;

    uint64_t sample_rate_;
    std::deque<vpc::SpeakerChange> changes_;
    uint64_t last_added_clock_ = 0;
    uint64_t edges_done_until_ = 0;  // clock up to which edges are handed out
    bool gate_ = false;
    uint32_t divisor_ = 65536, next_divisor_ = 65536;
    int level_ = 0;
    uint64_t next_toggle_ = 0;
};

template <typename EdgeSink>
void SquareWave::edges_before(uint64_t horizon, EdgeSink&& edge) {
    for (;;) {
        uint64_t change_at = next_change_clock();
        uint64_t toggle_at = level_ != 0 ? next_toggle_ : UINT64_MAX;
        if ((change_at < toggle_at ? change_at : toggle_at) >= horizon) break;
        if (change_at <= toggle_at) {
            int delta = 0;
            apply(changes_.front(), change_at, delta);
            changes_.pop_front();
            if (delta != 0) edge(change_at, static_cast<double>(delta));
            continue;
        }
        divisor_ = next_divisor_;
        if (!audible()) {
            edge(toggle_at, static_cast<double>(-level_));
            level_ = 0;
            continue;
        }
        level_ = -level_;
        edge(toggle_at, 2.0 * level_);
        next_toggle_ = toggle_at + half_period(level_ > 0);
    }
    if (horizon > edges_done_until_) edges_done_until_ = horizon;
}

}  // namespace host::sound
