#include "host/picture/screen_watch.h"

#include <gtest/gtest.h>

#include "vpc/machine.h"

namespace {

using host::picture::Blinking;
using host::picture::ScreenWatch;

constexpr uint16_t cursor_shown = 0x0607, cursor_hidden = 0x2000;

void plain(vpc::Machine& machine) { machine.set_cursor_shape(cursor_hidden); }
void with_cursor(vpc::Machine& machine) { machine.set_cursor_shape(cursor_shown); }
void with_blinking_cell(vpc::Machine& machine) {
    plain(machine);
    machine.write_cell(24 * 80 + 79, 0x8741);  // the last cell of the screen, blinking
}
void in_graphics(vpc::Machine& machine) {
    machine.set_mode(0x13);
    machine.set_cursor_shape(cursor_shown);
}
void nothing(vpc::Machine&) {}

struct Case {
    const char* what;
    Blinking blinking;
    void (*before)(vpc::Machine&);  // the screen looked at, at power-on
    void (*then)(vpc::Machine&);    // what the program does after the look
    uint64_t frame;                 // the retrace asked about
    bool may_change;
};

// Beyond what the machine counts as a change, a retrace shows something new
// only where blinking is drawn, and then only as the cursor it shows or a
// cell that blinks changes phase (the cursor every 8 frames, the cells
// every 16).
TEST(ScreenWatch, BlinkingIsAChangeOnlyWhereSomethingShowsIt) {
    const Case cases[] = {
        {"nothing, the next retrace", Blinking::drawn, plain, nothing, 1, false},
        {"a cell written", Blinking::drawn, plain, [](vpc::Machine& m) { m.write_cell(0, 0x0741); }, 1, true},
        {"a hidden cursor moved, which the machine counts", Blinking::drawn, plain,
         [](vpc::Machine& m) { m.set_cursor_position(3, 4); }, 1, true},
        {"a hidden cursor past its phase", Blinking::drawn, plain, nothing, 8, false},
        {"a shown cursor within its phase", Blinking::drawn, with_cursor, nothing, 7, false},
        {"a shown cursor past its phase", Blinking::drawn, with_cursor, nothing, 8, true},
        {"no blinking cell past the blink phase", Blinking::drawn, plain, nothing, 16, false},
        {"a blinking cell within its phase", Blinking::drawn, with_blinking_cell, nothing, 15, false},
        {"a blinking cell past its phase", Blinking::drawn, with_blinking_cell, nothing, 16, true},
        {"a blinking cell two phases on", Blinking::drawn, with_blinking_cell, nothing, 32, false},
        {"graphics past both phases", Blinking::drawn, in_graphics, nothing, 16, false},
        {"graphics, a pixel drawn", Blinking::drawn, in_graphics, [](vpc::Machine& m) { m.write_pixel(5, 9); }, 1,
         true},
        {"not drawn: a shown cursor past its phase", Blinking::not_drawn, with_cursor, nothing, 8, false},
        {"not drawn: a blinking cell past its phase", Blinking::not_drawn, with_blinking_cell, nothing, 16, false},
        {"not drawn: a cell written", Blinking::not_drawn, plain, [](vpc::Machine& m) { m.write_cell(0, 0x0741); }, 1,
         true},
    };
    for (const Case& c : cases) {
        vpc::Machine machine;
        c.before(machine);
        ScreenWatch watch(c.blinking);
        EXPECT_TRUE(watch.may_change(machine, 0)) << c.what << ": before the first look";
        watch.looked(machine);
        c.then(machine);
        EXPECT_EQ(watch.may_change(machine, c.frame), c.may_change) << c.what;
        watch.forget();
        EXPECT_TRUE(watch.may_change(machine, c.frame)) << c.what << ": after forgetting";
    }
}

}  // namespace
