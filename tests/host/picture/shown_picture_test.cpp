#include "host/picture/shown_picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace host::picture {

void PrintTo(const host::picture::PixelRect& r, std::ostream* os) {
    *os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

}  // namespace host::picture

namespace {

using host::picture::PixelRect;
using host::picture::RgbPicture;
using host::picture::ScreenSnapshot;
using host::picture::ShownPicture;

ScreenSnapshot text_screen() {
    ScreenSnapshot s;
    s.cells.fill(0x0720);
    s.cursor_shape = 0x2000;
    return s;
}

// Mode 13, black but for a few pixels of entry 250 (the credits' red) and
// one of entry 7, as a fade leaves them.
ScreenSnapshot graphics_screen() {
    ScreenSnapshot s;
    s.text_mode = false;
    s.framebuffer.assign(320 * 200, 0);
    auto put = [&](int x, int y, uint8_t entry) { s.framebuffer[static_cast<size_t>(y * 320 + x)] = entry; };
    for (int x = 100; x < 110; ++x) put(x, 50, 250);
    put(300, 150, 250);
    put(10, 20, 250);
    put(14, 20, 250);  // three columns from the one before
    put(10, 30, 250);
    put(15, 30, 250);  // four columns from the one before
    put(5, 60, 250);
    put(8, 61, 250);  // on the next row
    put(200, 100, 7);
    s.dac[7] = {42, 42, 42};
    s.dac[250] = {20, 0, 0};
    return s;
}

RgbPicture rendered(const ScreenSnapshot& s) {
    RgbPicture p;
    host::picture::render_picture(s, p);
    return p;
}

bool inside(const std::vector<PixelRect>& rects, int x, int y) {
    for (const PixelRect& r : rects)
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
    return false;
}

struct Change {
    const char* what;
    std::function<ScreenSnapshot()> before;
    std::function<void(ScreenSnapshot&)> change;
    std::vector<PixelRect> changed;
};

// After each next screen the picture is the one rendered afresh, and the
// rectangles told are the front end's whole work: a palette step repaints
// the pixels of the entries it changed and no others, any other change the
// rows and columns it touched.
TEST(ShownPicture, TellsExactlyThePixelsThatChanged) {
    // clang-format off
    const Change cases[] = {
        {"a palette entry: only its pixels, split where more than three columns lie between",
         graphics_screen,
         [](ScreenSnapshot& s) { s.dac[250] = {40, 0, 0}; },
         {{10, 20, 5, 1}, {10, 30, 1, 1}, {15, 30, 1, 1}, {100, 50, 10, 1}, {5, 60, 4, 2}, {300, 150, 1, 1}}},
        {"another entry: its one pixel", graphics_screen, [](ScreenSnapshot& s) { s.dac[7] = {63, 63, 63}; },
         {{200, 100, 1, 1}}},
        {"an entry no pixel shows: nothing", graphics_screen, [](ScreenSnapshot& s) { s.dac[99] = {63, 0, 0}; }, {}},
        {"a pixel drawn", graphics_screen, [](ScreenSnapshot& s) { s.framebuffer[199 * 320 + 319] = 7; },
         {{319, 199, 1, 1}}},
        {"the mode: the whole picture", text_screen,
         [](ScreenSnapshot& s) { s = graphics_screen(); }, {{0, 0, 320, 200}}},
        {"a full block written: its cell", text_screen, [](ScreenSnapshot& s) { s.cells[2 * 80 + 3] = 0x07DB; },
         {{27, 32, 9, 16}}},
        {"a hidden cursor moved: nothing", text_screen, [](ScreenSnapshot& s) { s.cursor_row = 9; }, {}},
    };
    // clang-format on
    for (const Change& c : cases) {
        ShownPicture shown;
        std::vector<PixelRect> changed;
        EXPECT_FALSE(shown.any());
        ScreenSnapshot before = c.before();
        shown.show(before, changed);
        ASSERT_TRUE(shown.any());
        RgbPicture first = rendered(before);
        EXPECT_EQ(changed, (std::vector<PixelRect>{{0, 0, first.width, first.height}}))
            << c.what << ": the first screen";
        ScreenSnapshot after = before;
        c.change(after);
        shown.show(after, changed);
        EXPECT_EQ(changed, c.changed) << c.what;
        RgbPicture expected = rendered(after);
        ASSERT_EQ(shown.picture().width, expected.width) << c.what;
        ASSERT_EQ(shown.picture().height, expected.height) << c.what;
        EXPECT_EQ(shown.picture().pixels, expected.pixels) << c.what;
        // What lies outside the rectangles was right already.
        if (first.width != expected.width) continue;
        for (int y = 0; y < expected.height; ++y) {
            for (int x = 0; x < expected.width; ++x) {
                if (inside(changed, x, y)) continue;
                ASSERT_EQ(first.at(x, y), expected.at(x, y)) << c.what << " at " << x << "," << y;
            }
        }
    }
}

// A fade steps through the same frame buffer again and again: each step
// is told against the one before it, not the first.
TEST(ShownPicture, EachStepOfAFadeAgainstTheStepBefore) {
    ShownPicture shown;
    std::vector<PixelRect> changed;
    ScreenSnapshot screen = graphics_screen();
    shown.show(screen, changed);
    for (uint8_t red = 21; red < 30; ++red) {
        screen.dac[250] = {red, 0, 0};
        if (red % 3 == 0) screen.dac[7] = {red, red, red};
        shown.show(screen, changed);
        EXPECT_EQ(changed.size(), red % 3 == 0 ? 7u : 6u) << "red " << int(red);
        EXPECT_EQ(shown.picture().pixels, rendered(screen).pixels) << "red " << int(red);
    }
    screen.dac[99] = {1, 1, 1};
    shown.show(screen, changed);
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(shown.screen().dac[99].red, 1) << "the screen shown is the newest, though no pixel changed";
}

}  // namespace
