#include "host/picture/presenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "vpc/machine.h"

namespace {

using host::picture::PixelRect;
using host::picture::Presenter;
using host::picture::RgbPicture;

constexpr uint64_t last_retrace = 40;

// Takes the screen at every retrace, as a front end does, and keeps what a
// monitor showed at each, to hold the presenter to.
class Taker : public vpc::Observer {
public:
    explicit Taker(Presenter& presenter) : presenter_(presenter) {}
    void retrace(vpc::Machine& machine) override {
        if (!presenter_.take(machine)) return;
        held.push_back(machine.retraces());
        RgbPicture picture;
        host::picture::render_picture(host::picture::take_snapshot(machine), picture);
        pictures.push_back(std::move(picture));
    }
    std::vector<uint64_t> held;        // the retraces whose screens were held
    std::vector<RgbPicture> pictures;  // what each showed

private:
    Presenter& presenter_;
};

// Runs `program` on a machine whose cursor is hidden, up to the last retrace.
void run(Taker& taker, const std::function<void(vpc::Machine&)>& program) {
    vpc::Machine machine;
    machine.set_cursor_shape(0x2000);
    machine.set_observer(&taker);
    machine.run([&] {
        program(machine);
        while (machine.retraces() < last_retrace) machine.halt();
    });
    machine.set_observer(nullptr);
}

void until(vpc::Machine& machine, uint64_t retrace) {
    while (machine.retraces() < retrace) machine.halt();
}

struct Case {
    const char* what;
    std::function<void(vpc::Machine&)> program;
    std::vector<uint64_t> held;
};

// A screen is held at the first retrace, and after it only at a retrace
// that shows something new: a change of the program's, or the VGA's
// blinking of what it shows blinking.
TEST(Presenter, HoldsAScreenOnlyWhenItShowsSomethingNew) {
    const Case cases[] = {
        {"nothing changes", [](vpc::Machine&) {}, {1}},
        {"a cell written after retrace 5", [](vpc::Machine& m) { until(m, 5), m.write_cell(0, 0x0741); }, {1, 6}},
        {"a cell written again with what it holds", [](vpc::Machine& m) { until(m, 5), m.write_cell(0, 0x0720); }, {1}},
        {"a hidden cursor moved", [](vpc::Machine& m) { until(m, 5), m.set_cursor_position(4, 4); }, {1}},
        {"a blinking cell", [](vpc::Machine& m) { m.write_cell(0, 0x8741); }, {1, 16, 32}},
        {"a blinking cell wiped out after retrace 20, in its dark phase",
         [](vpc::Machine& m) {
             m.write_cell(0, 0x8741);
             until(m, 20);
             m.write_cell(0, 0x0720);
         },
         {1, 16, 21}},
        {"the cursor shown", [](vpc::Machine& m) { m.set_cursor_shape(0x0607); }, {1, 8, 16, 24, 32, 40}},
        {"a palette step of graphics",
         [](vpc::Machine& m) {
             m.set_mode(0x13);
             m.write_pixel(0, 250);
             until(m, 10);
             m.set_dac(250, 63, 0, 0);
         },
         {1, 12}},
    };
    for (const Case& c : cases) {
        Presenter presenter;
        Taker taker(presenter);
        run(taker, c.program);
        EXPECT_EQ(taker.held, c.held) << c.what;
    }
}

// Each screen held is shown once, in the order taken, when the wall clock
// reaches its retrace and the delay, and not before; several due at once
// come one by one, each with the rectangles that bring the picture before
// it up to date.
TEST(Presenter, ShowsEachScreenOnceInOrderWhenDue) {
    Presenter presenter;
    Taker taker(presenter);
    run(taker, [](vpc::Machine& m) {
        for (uint16_t letter : {'A', 'B', 'C'}) {
            until(m, m.retraces() + 1);
            m.write_cell(0, static_cast<uint16_t>(0x0700 | letter));
        }
    });
    ASSERT_EQ(taker.held.size(), 4u) << "the blank screen, then A, B and C";
    const uint64_t delay = 5000;
    auto due = [&](size_t frame) { return vpc::retrace_clock(taker.held[frame]) + delay; };
    EXPECT_EQ(presenter.next_due(delay), due(0));

    std::vector<PixelRect> changed;
    EXPECT_FALSE(presenter.show_next(due(0) - 1, delay, changed)) << "shown before it was due";
    EXPECT_FALSE(presenter.shown_any());
    struct Step {
        uint64_t wall;
        size_t shown;  // how many screens have been shown after it
    } steps[] = {{due(0), 1}, {due(2), 3}, {due(3) - 1, 3}, {UINT64_MAX, 4}};
    size_t shown = 0;
    for (const Step& step : steps) {
        while (presenter.show_next(step.wall, delay, changed)) {
            ASSERT_LT(shown, taker.pictures.size()) << "a screen shown twice";
            const RgbPicture& expected = taker.pictures[shown];
            EXPECT_EQ(presenter.picture().pixels, expected.pixels) << "screen " << shown;
            if (shown == 0) {
                EXPECT_EQ(changed, (std::vector<PixelRect>{{0, 0, 720, 400}}));
            } else {
                ASSERT_FALSE(changed.empty()) << "screen " << shown;
                for (const PixelRect& r : changed)
                    EXPECT_TRUE(r.x >= 0 && r.x + r.width <= 9 && r.y >= 0 && r.y + r.height <= 16)
                        << "screen " << shown << ": beyond the cell written";
            }
            ++shown;
        }
        EXPECT_EQ(shown, step.shown) << "wall " << step.wall;
    }
    EXPECT_EQ(presenter.next_due(delay), Presenter::nothing_held);
}

// Screens dropped when the picture goes away are never shown.
TEST(Presenter, ScreensDroppedAreNotShown) {
    Presenter presenter;
    Taker taker(presenter);
    run(taker, [](vpc::Machine& m) { m.write_cell(0, 0x8741); });
    ASSERT_EQ(taker.held.size(), 3u);
    std::vector<PixelRect> changed;
    ASSERT_TRUE(presenter.show_next(vpc::retrace_clock(1), 0, changed));
    presenter.drop_held();
    EXPECT_EQ(presenter.next_due(0), Presenter::nothing_held);
    EXPECT_FALSE(presenter.show_next(UINT64_MAX, 0, changed));
    EXPECT_EQ(presenter.picture().pixels, taker.pictures[0].pixels);
}

}  // namespace
