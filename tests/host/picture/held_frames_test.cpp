#include "host/picture/held_frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Frames taken at retraces 0, 10, 20 and 30 (in clocks), held as long as the
// sound is late: each comes out once, in order, when it is due and not
// before, even when several are due at once; a delay that changes moves the
// frames still held.
TEST(HeldFrames, EachFrameShownOnceInOrderWhenDue) {
    host::picture::HeldFrames<int> held;
    for (int frame = 0; frame < 4; ++frame) held.hold(static_cast<uint64_t>(frame * 10), frame);
    struct Step {
        uint64_t wall, delay;
        std::vector<int> shown;
        uint64_t next_due;
    } steps[] = {
        {99, 100, {}, 100},
        {105, 100, {0}, 110},
        {129, 100, {1, 2}, 130},
        {69, 40, {}, 70},  // the sound got quicker: the last frame falls due sooner
        {70, 40, {3}, host::picture::HeldFrames<int>::none},
        {500, 40, {}, host::picture::HeldFrames<int>::none},
    };
    for (const Step& step : steps) {
        std::vector<int> shown;
        held.show_due(step.wall, step.delay, [&](int& frame) { shown.push_back(frame); });
        EXPECT_EQ(shown, step.shown) << "wall " << step.wall;
        EXPECT_EQ(held.next_due(step.delay), step.next_due) << "wall " << step.wall;
    }
    EXPECT_TRUE(held.empty());
}

}  // namespace

namespace {

// Frames come off in the order held, so one held before an earlier one
// would be shown out of turn: the caller that holds it stops there.
TEST(HeldFrames, AFrameHeldOutOfOrderStopsTheCaller) {
    host::picture::HeldFrames<int> held;
    held.hold(20, 1);
    held.hold(20, 2);  // two frames of one clock are in order
    EXPECT_DEATH(held.hold(19, 3),
                 "held_frames.h:[0-9]+: hold: precondition broken: frames are held in the order of their retraces");
}

}  // namespace
