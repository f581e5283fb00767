// Frames a live front end has taken at their retraces and holds back until
// they are due: as long after the retrace as the sound is heard. Each is
// shown in its turn, however late, so that a fade keeps every step.
#pragma once
#include <stdint.h>

#include <deque>
#include <limits>
#include <utility>

namespace host {

template <typename Frame>
class HeldFrames {
public:
    static constexpr uint64_t none = std::numeric_limits<uint64_t>::max();

    // A frame of the retrace at virtual time `clock`.
    void hold(uint64_t clock, Frame frame) { frames_.push_back({clock, std::move(frame)}); }
    bool empty() const { return frames_.empty(); }
    void clear() { frames_.clear(); }

    // When the earliest frame falls due with the picture `delay` behind, or none.
    uint64_t next_due(uint64_t delay) const { return frames_.empty() ? none : frames_.front().clock + delay; }

    // Hands `show` each frame due with the wall clock at `wall`, oldest first.
    template <typename Show>
    void show_due(uint64_t wall, uint64_t delay, Show&& show) {
        while (!frames_.empty() && frames_.front().clock + delay <= wall) {
            Held held = std::move(frames_.front());
            frames_.pop_front();
            show(held.frame);
        }
    }

private:
    struct Held {
        uint64_t clock;
        Frame frame;
    };
    std::deque<Held> frames_;
};

}  // namespace host
