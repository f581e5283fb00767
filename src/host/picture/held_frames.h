// Frames a live front end has taken at their retraces and holds back until
// they are due: as long after the retrace as the sound is heard. Each is
// shown in its turn, however late, so that a fade keeps every step.
#pragma once
#include <stdint.h>

#include <deque>
#include <limits>
#include <optional>
#include <utility>

#include "contract.h"

namespace host::picture {

template <typename Frame>
class HeldFrames {
public:
    static constexpr uint64_t none = std::numeric_limits<uint64_t>::max();

    // A frame of the retrace at virtual time `clock`.
    void hold(uint64_t clock, Frame frame) {
        // The earliest frame is the one at the front: that is what falls due first.
        PRECONDITION(frames_.empty() || clock >= frames_.back().clock,
                     "frames are held in the order of their retraces");
        frames_.push_back({clock, std::move(frame)});
    }
    bool empty() const { return frames_.empty(); }
    void clear() { frames_.clear(); }

    // When the earliest frame falls due with the picture `delay` behind, or none.
    uint64_t next_due(uint64_t delay) const { return frames_.empty() ? none : frames_.front().clock + delay; }

    // Takes the earliest frame if it is due with the wall clock at `wall`.
    std::optional<Frame> take_due(uint64_t wall, uint64_t delay) {
        if (frames_.empty() || frames_.front().clock + delay > wall) return std::nullopt;
        std::optional<Frame> frame(std::move(frames_.front().frame));
        frames_.pop_front();
        return frame;
    }

    // Hands `show` each frame due with the wall clock at `wall`, oldest first.
    template <typename Show>
    void show_due(uint64_t wall, uint64_t delay, Show&& show) {
        while (std::optional<Frame> frame = take_due(wall, delay)) show(*frame);
    }

private:
    struct Held {
        uint64_t clock;
        Frame frame;
    };
    std::deque<Held> frames_;
};

}  // namespace host::picture
