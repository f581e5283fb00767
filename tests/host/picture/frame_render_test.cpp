/*
 * Renders hand-made screen snapshots and compares single pixels with the colours a VGA would show.
 * Most tests start from a blank text screen with its cursor hidden, change a few cells or fields,
 * render, and look at pixels worked out from a cell of 9 by 16. Others cover the 320 by 200
 * graphics mode and its palette, and snapshots taken from a machine after a program has run on it.
 * The last test leaves rendering aside and checks the comparison that tells whether two snapshots
 * would look the same.
 */
#include "host/picture/frame_render.h"

#include <gtest/gtest.h>

#include "fonts/font9x16.h"

namespace {

using host::picture::RgbPicture;
using host::picture::ScreenSnapshot;

// Packs a cell as text memory does, with the character in the low byte and the attribute in the
// high one: 'A' with 0x1E becomes 0x1E41. In the attribute, bits 0-3 are the foreground, bits 4-6
// the background and bit 7 the blinking.
constexpr uint16_t cell(uint8_t code, uint8_t attribute) { return static_cast<uint16_t>(code | attribute << 8); }

// The shape 0x2000 hides the cursor, so a test that counts lit pixels sees only what it drew
// itself. Attribute 0x07 is light grey on black, which makes an untouched cell entirely 0.
ScreenSnapshot blank_text(uint8_t columns = 80) {
    ScreenSnapshot s;
    s.columns = columns;
    s.cells.fill(cell(' ', 0x07));
    s.cursor_shape = 0x2000;
    return s;
}

RgbPicture render(const ScreenSnapshot& s) {
    RgbPicture p;
    host::picture::render_picture(s, p);
    return p;
}

// The VGA's 16 text colours on an 8-bit scale.
constexpr uint32_t vga_colours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The text sizes follow from the cell: 80 * 9 = 720 or 40 * 9 = 360 wide, and 25 * 16 = 400 high.
TEST(FrameRender, PictureSizeFollowsTheMode) {
    ScreenSnapshot mode13;
    mode13.text_mode = false;
    mode13.framebuffer.assign(320 * 200, 0);
    struct Case {
        ScreenSnapshot screen;
        int width, height;
    } cases[] = {{blank_text(80), 720, 400}, {blank_text(40), 360, 400}, {mode13, 320, 200}};
    for (const Case& c : cases) {
        RgbPicture p = render(c.screen);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.pixels.size(), static_cast<size_t>(c.width * c.height));
    }
}

TEST(FrameRender, TextCellIsTheGlyphInItsColours) {
    ScreenSnapshot s = blank_text();
    // Row 2, column 3 of an 80-column screen, so its top left pixel is at x 27, y 32.
    s.cells[2 * 80 + 3] = cell('A', 0x1E);  // yellow on blue
    RgbPicture p = render(s);
    int lit = 0;
    for (int line = 0; line < 16; ++line) {
        for (int x = 0; x < 9; ++x) {
            // Bit 7 of a font line is its leftmost pixel. The test for x < 8 must come first: the
            // ninth column has no bit in the font, and 7 - x would be a negative shift there. For
            // a letter that column shows the background.
            bool on = x < 8 && ((fonts::font9x16['A'][line] >> (7 - x)) & 1);
            lit += on;
            EXPECT_EQ(p.at(3 * 9 + x, 2 * 16 + line), on ? 0xFFFF55u : 0x0000AAu) << "x " << x << " line " << line;
        }
    }
    // A blank glyph would agree with a blank cell, so some pixels must really be lit.
    EXPECT_GT(lit, 20);
    EXPECT_EQ(p.at(3 * 9 - 1, 2 * 16), 0u);  // the neighbour cell stays black
}

TEST(FrameRender, SixteenColoursOnTheVgaScale) {
    ScreenSnapshot s = blank_text();
    // 0xDB is the full block, so the middle of its cell shows the pure foreground. The spaces on
    // the second row show the pure background, with only eight colours because bit 7 means
    // blinking.
    for (int i = 0; i < 16; ++i) s.cells[static_cast<size_t>(i)] = cell(0xDB, static_cast<uint8_t>(i));
    for (int i = 0; i < 8; ++i) s.cells[static_cast<size_t>(80 + i)] = cell(' ', static_cast<uint8_t>(i << 4));
    RgbPicture p = render(s);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p.at(i * 9 + 4, 8), vga_colours[i]) << "foreground " << i;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p.at(i * 9 + 4, 16 + 8), vga_colours[i]) << "background " << i;
}

// Codes 0xC0 to 0xDF copy their eighth column into the ninth, so that horizontal lines join up
// between cells. 0xBF and 0xE0 stand just outside that range, while 0xB1, 0xB2 and '_' reach the
// eighth column and still must not be continued.
TEST(FrameRender, NinthColumnRepeatsOnlyForLineGraphics) {
    struct Case {
        uint8_t code;
        bool repeats;
    } cases[] = {{0xC0, true},  {0xC4, true},  {0xCD, true}, {0xDB, true},  {0xDC, true}, {0xDF, true},
                 {0xB2, false}, {0xB1, false}, {'_', false}, {0xE0, false}, {0xBF, false}};
    for (const Case& c : cases) {
        ScreenSnapshot s = blank_text();
        s.cells[0] = cell(c.code, 0x0F);
        RgbPicture p = render(s);
        int eighth_lit = 0;
        for (int line = 0; line < 16; ++line) {
            bool eighth = p.at(7, line) != 0;
            eighth_lit += eighth;
            bool ninth = p.at(8, line) != 0;
            EXPECT_EQ(ninth, c.repeats && eighth) << std::hex << "code " << int(c.code) << " line " << line;
        }
        // A glyph with an empty eighth column looks the same whether it is repeated or not, so the
        // other codes must light it for their case to mean anything.
        if (c.code != 0xE0 && c.code != 0xBF) {
            EXPECT_GT(eighth_lit, 0) << std::hex << "code " << int(c.code);
        }
    }
}

// Frames 0-15 show the glyph and 16-31 leave only the background, then it starts over: frame 48 is
// 32 + 16 and so hidden.
TEST(FrameRender, BlinkingCellsShowTheirGlyphHalfOfEach32Frames) {
    struct Case {
        uint64_t frame;
        bool shown;
    } cases[] = {{0, true}, {15, true}, {16, false}, {31, false}, {32, true}, {48, false}};
    for (const Case& c : cases) {
        ScreenSnapshot s = blank_text();
        s.frame = c.frame;
        s.cells[0] = cell(0xDB, 0x8E);  // blinking yellow
        s.cells[1] = cell(0xDB, 0x0E);  // steady yellow
        s.cells[2] = cell(' ', 0x9E);   // blinking: bit 7 is no longer the bright background
        RgbPicture p = render(s);
        EXPECT_EQ(p.at(4, 8), c.shown ? 0xFFFF55u : 0u) << "frame " << c.frame;
        EXPECT_EQ(p.at(9 + 4, 8), 0xFFFF55u);
        // Of 0x9E, the upper half without bit 7 is 1, plain blue. A space has nothing to blink, so
        // this holds in both phases.
        EXPECT_EQ(p.at(18 + 4, 8), 0x0000AAu);
    }
}

// The high byte of the shape is the first line and the low byte the last; 0x20 in the high byte
// hides the cursor. It blinks faster than the cells: gone at frame 8, back at frame 16.
TEST(FrameRender, CursorShowsUnlessItsShapeHidesIt) {
    struct Case {
        uint16_t shape;
        uint64_t frame;
        bool shown;
    } cases[] = {{0x0607, 0, true}, {0x0607, 8, false}, {0x0607, 16, true}, {0x2607, 0, false}, {0x2000, 0, false}};
    for (const Case& c : cases) {
        ScreenSnapshot s = blank_text();
        s.cursor_shape = c.shape;
        s.frame = c.frame;
        s.cursor_row = 5;
        s.cursor_column = 10;
        RgbPicture p = render(s);
        int lit = 0;
        for (int line = 0; line < 16; ++line)
            for (int x = 0; x < 9; ++x) lit += p.at(10 * 9 + x, 5 * 16 + line) != 0;
        // The 8-line shape 6-7 becomes the two lines 13-14 of a 16-line cell.
        EXPECT_EQ(lit, c.shown ? 2 * 9 : 0) << std::hex << c.shape << " frame " << std::dec << c.frame;
        if (c.shown) {
            EXPECT_EQ(p.at(10 * 9, 5 * 16 + 13), 0xAAAAAAu);
            EXPECT_EQ(p.at(10 * 9, 5 * 16 + 14), 0xAAAAAAu);
        }
    }
}

TEST(FrameRender, Mode13GoesThroughTheDac) {
    ScreenSnapshot s;
    s.text_mode = false;
    s.framebuffer.assign(320 * 200, 0);
    // A pixel's place is y * 320 + x, here row 7, column 5; the next one is the very last pixel of
    // the screen.
    s.framebuffer[7 * 320 + 5] = 250;
    s.framebuffer[199 * 320 + 319] = 3;
    s.dac[250] = {63, 0, 0};
    s.dac[3] = {1, 32, 21};
    RgbPicture p = render(s);
    EXPECT_EQ(p.at(5, 7), 0xFF0000u);
    // 1 gives 4.05 and so 0x04, 32 gives 129.5 and so 0x82, 21 gives exactly 85, 0x55. The 32
    // tells rounding from cutting off, which would give 0x81.
    EXPECT_EQ(p.at(319, 199), 0x048255u);  // 6-bit v becomes v * 255 / 63, rounded
    EXPECT_EQ(p.at(6, 7), 0u);
}

TEST(FrameRender, SnapshotOfAMachineShowsWhatTheProgramLeft) {
    vpc::Machine machine;
    machine.run([&] {
        machine.write_cell(80 + 1, cell(0xDB, 0x0C));
        machine.set_cursor_shape(0x2000);
    });
    // The snapshot is taken after run has returned, so it holds the screen as the program left it.
    RgbPicture p = render(host::picture::take_snapshot(machine));
    ASSERT_EQ(p.width, 720);
    EXPECT_EQ(p.at(9 + 4, 16 + 4), 0xFF5555u);

    // The same machine runs again, so the switch from text to graphics must show in the next
    // snapshot.
    machine.run([&] {
        machine.set_mode(0x13);
        machine.write_pixel(100 * 320 + 160, 250);
        machine.set_dac(250, 0, 63, 0);
    });
    p = render(host::picture::take_snapshot(machine));
    ASSERT_EQ(p.width, 320);
    EXPECT_EQ(p.at(160, 100), 0x00FF00u);
}

}  // namespace

namespace {

TEST(FrameRender, SamePictureSpotsEveryVisibleChange) {
    ScreenSnapshot base = blank_text();
    base.cells[0] = cell('A', 0x07);
    auto nothing = [](ScreenSnapshot&) {};
    auto blinking_cell = [](ScreenSnapshot& s) { s.cells[9] = cell('x', 0x87); };
    struct Case {
        const char* what;
        void (*both)(ScreenSnapshot&);    // the screen before and after
        void (*change)(ScreenSnapshot&);  // what happens in between
        bool same;
    } cases[] = {
        {"nothing", nothing, nothing, true},
        {"a character", nothing, [](ScreenSnapshot& s) { s.cells[5] = cell('B', 0x07); }, false},
        {"an attribute", nothing, [](ScreenSnapshot& s) { s.cells[0] = cell('A', 0x70); }, false},
        {"time only", nothing, [](ScreenSnapshot& s) { s.frame = 16; }, true},
        {"time, with a blinking cell", blinking_cell, [](ScreenSnapshot& s) { s.frame = 16; }, false},
        {"time within a blink phase", blinking_cell, [](ScreenSnapshot& s) { s.frame = 15; }, true},
        {"a hidden cursor moving", nothing, [](ScreenSnapshot& s) { s.cursor_row = 3; }, true},
        {"the cursor shown", nothing, [](ScreenSnapshot& s) { s.cursor_shape = 0x0607; }, false},
        {"the mode", nothing, [](ScreenSnapshot& s) { s.columns = 40; }, false},
    };
    for (const Case& c : cases) {
        // What both sets up goes in before the copy, so the two snapshots differ only by the
        // change.
        ScreenSnapshot before = base;
        c.both(before);
        ScreenSnapshot after = before;
        c.change(after);
        EXPECT_EQ(host::picture::same_picture(before, after), c.same) << c.what;
    }

    ScreenSnapshot cursor = base;
    cursor.cursor_shape = 0x0607;
    ScreenSnapshot later = cursor;
    later.frame = 8;
    EXPECT_FALSE(host::picture::same_picture(cursor, later)) << "the cursor blinking";

    ScreenSnapshot mode13;
    mode13.text_mode = false;
    mode13.framebuffer.assign(320 * 200, 0);
    ScreenSnapshot faded = mode13;
    // Every pixel here has index 0, yet a change to entry 250 still counts: the palette is
    // compared whether or not the entry is in use.
    faded.dac[250].red = 1;
    EXPECT_TRUE(host::picture::same_picture(mode13, mode13));
    EXPECT_FALSE(host::picture::same_picture(mode13, faded));
    ScreenSnapshot drawn = mode13;
    drawn.framebuffer[1000] = 3;
    EXPECT_FALSE(host::picture::same_picture(mode13, drawn));
}

}  // namespace
