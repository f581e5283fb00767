#include <gtest/gtest.h>

#include "fonts/font8x8.h"
#include "host/terminal/picture.h"

namespace host::terminal {
namespace {

TerminalCell at(const Picture& picture, int row, int column) { return picture[row * picture_columns + column]; }

class PictureTest : public ::testing::Test {
protected:
    ColourMapper colours{ColourDepth::truecolor};
    PictureComposer composer{colours};
    vpc::Machine machine;
    Picture picture{};

    // Draws one character as a graphics program would, with bit 7 of a font row as the leftmost
    // pixel and unlit pixels set to 0. Row and column count 8 by 8 cells, 40 by 25 of them. The
    // last pixel, in row 24, column 39, has offset 63999, which still fits in 16 bits.
    void draw_glyph(int row, int column, uint8_t code, uint8_t colour) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                machine.write_pixel(static_cast<uint16_t>((row * 8 + y) * 320 + column * 8 + x),
                                    (fonts::font8x8[code][y] >> (7 - x) & 1) ? colour : 0);
    }
};

TEST_F(PictureTest, TextCellsShowTheirCodePage437GlyphInTheirColours) {
    machine.write_cell(4 * 80 + 12, 0x0BDB);   // full block, light cyan on black
    machine.write_cell(22 * 80 + 30, 0x1EF9);  // the small dot, yellow on blue
    machine.write_cell(0, 0x8E41);             // blinking yellow A
    composer.compose(machine, picture);
    EXPECT_EQ(at(picture, 4, 12), (TerminalCell{U'\u2588', colours.text_colour(11), colours.text_colour(0), false}));
    EXPECT_EQ(at(picture, 22, 30), (TerminalCell{U'\u2219', colours.text_colour(14), colours.text_colour(1), false}));
    EXPECT_EQ(at(picture, 0, 0), (TerminalCell{U'A', colours.text_colour(14), colours.text_colour(0), true}));
}

TEST_F(PictureTest, BlankCellsKeepOnlyTheirBackground) {
    machine.write_cell(1, 0x4A20);  // space, light green on red: the green never shows
    // Codes 0x00 and 0xFF show nothing, just like the space, so their foregrounds 12 and 9 must be
    // dropped as well.
    machine.write_cell(2, 0x0C00);
    machine.write_cell(3, 0x09FF);
    composer.compose(machine, picture);
    EXPECT_EQ(at(picture, 0, 1), blank_cell(colours.text_colour(4)));
    EXPECT_EQ(at(picture, 0, 2), blank_cell(colours.text_colour(0)));
    EXPECT_EQ(at(picture, 0, 3), blank_cell(colours.text_colour(0)));
}

TEST_F(PictureTest, FortyColumnTextStandsInTheMiddle) {
    machine.set_mode(0x01);
    machine.write_cell(0, 0x0741);
    machine.write_cell(39, 0x0742);
    composer.compose(machine, picture);
    // Forty columns leave 40 spare, 20 on each side, so column 0 lands on 20 and column 39 on 59.
    EXPECT_EQ(at(picture, 0, 20).glyph, U'A');
    EXPECT_EQ(at(picture, 0, 59).glyph, U'B');
    EXPECT_EQ(at(picture, 0, 19), blank_cell(colours.text_colour(0)));
    EXPECT_EQ(at(picture, 0, 60), blank_cell(colours.text_colour(0)));
}

TEST_F(PictureTest, GraphicsCellsAreReadBackAsTheCharactersDrawnInThem) {
    machine.set_mode(0x13);
    const char* credit = "Art By r4zk";
    for (int i = 0; credit[i] != 0; ++i) draw_glyph(9, 14 + i, static_cast<uint8_t>(credit[i]), 250);
    draw_glyph(0, 0, 0xB2, 40);
    draw_glyph(24, 39, 0xF9, 15);
    composer.compose(machine, picture);
    std::u32string row;
    // Graphics cells are centred too: column 14 appears at 34, and the eleven characters end at
    // 44.
    for (int column = 34; column < 45; ++column) row += at(picture, 9, column).glyph;
    EXPECT_EQ(row, U"Art By r4zk");
    EXPECT_EQ(at(picture, 0, 20).glyph, U'\u2593');
    EXPECT_EQ(at(picture, 24, 59).glyph, U'\u2219');
}

TEST_F(PictureTest, GraphicsCellsTakeTheirPixelsCurrentDacColour) {
    machine.set_mode(0x13);
    draw_glyph(11, 14, 'C', 250);
    composer.compose(machine, picture);
    EXPECT_EQ(at(picture, 11, 34).foreground, colours.rgb({0, 0, 0}));  // entry 250 is black at first
    // Only the DAC entry changes and no pixel is drawn again, so the composer must look colours up
    // anew each time. A fade works in just this way.
    machine.set_dac(250, 40, 0, 0);
    composer.compose(machine, picture);
    EXPECT_EQ(at(picture, 11, 34), (TerminalCell{U'C', colours.rgb({40, 0, 0}), colours.rgb({0, 0, 0}), false}));
    machine.set_dac(0, 0, 0, 20);
    composer.compose(machine, picture);
    EXPECT_EQ(at(picture, 11, 34).background, colours.rgb({0, 0, 20}));
    // This is graphics cell 0,0, which was never drawn: its pixels are 0, so it follows entry 0 as
    // a blank.
    EXPECT_EQ(at(picture, 0, 20), blank_cell(colours.rgb({0, 0, 20})));
}

TEST_F(PictureTest, GraphicsCellOfSeveralColoursTakesTheMostCommon) {
    machine.set_mode(0x13);
    draw_glyph(3, 3, 0xDB, 9);  // 64 pixels of colour 9 ...
    for (int x = 0; x < 8; ++x) machine.write_pixel(static_cast<uint16_t>(24 * 320 + 24 + x), 4);  // ... 8 of 4
    composer.compose(machine, picture);
    EXPECT_EQ(at(picture, 3, 23).foreground, colours.rgb(machine.dac(9)));
}

// Without colours a cell shows the brighter of its colours: the glyph on
// the terminal's background where it is the brighter, reversed on a lit
// cell where its background is, not at all where they are as bright.
TEST(PictureInShades, EachCellShowsItsBrighterColour) {
    ColourMapper colours{ColourDepth::none};
    PictureComposer composer{colours};
    vpc::Machine machine;
    const TerminalColour dark = shade_colour(Shade::none), lit = shade_colour(Shade::plain);
    const TerminalColour plain = shade_colour(Shade::plain), bold = shade_colour(Shade::bold);
    struct Case {
        uint16_t cell;
        TerminalCell shown;
    };
    const Case cases[] = {
        {0x0BDB, {U'\u2588', bold, dark, false}},   // light cyan on black: the logo of 00:00
        {0x08DB, {U'\u2588', plain, dark, false}},  // dark grey on black: the logo of 12:00
        {0x1E41, {U'A', bold, dark, false}},        // yellow on blue: the glyph is the brighter
        {0x7041, {U'A', dark, lit, false}},         // black on light grey: reversed
        {0x4F41, {U'A', bold, dark, false}},        // white on red
        {0x1741, blank_cell(lit)},                  // light grey on blue: as bright, nothing shows
        {0x0041, blank_cell(dark)},                 // black on black
        {0x7020, blank_cell(lit)},                  // a lit blank
        {0x8E41, {U'A', bold, dark, true}},         // blinking yellow
        {0xF041, {U'A', dark, lit, true}},          // blinking black on light grey
    };
    for (size_t i = 0; i < std::size(cases); ++i) machine.write_cell(static_cast<uint16_t>(i), cases[i].cell);
    Picture picture{};
    composer.compose(machine, picture);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(at(picture, 0, static_cast<int>(i)), cases[i].shown) << std::hex << cases[i].cell;
    EXPECT_EQ(at(picture, 1, 0), blank_cell(dark));
}

// The credits in palette entry 250: nothing while it is black, then plain,
// then bold as it rises to full red.
TEST(PictureInShades, TheCreditsShowAsTheirRedRises) {
    ColourMapper colours{ColourDepth::none};
    PictureComposer composer{colours};
    vpc::Machine machine;
    machine.set_mode(0x13);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            machine.write_pixel(static_cast<uint16_t>((9 * 8 + y) * 320 + 14 * 8 + x),
                                (fonts::font8x8['A'][y] >> (7 - x) & 1) ? 250 : 0);
    Picture picture{};
    const TerminalColour dark = shade_colour(Shade::none);
    const struct {
        uint8_t red;
        TerminalCell shown;
    } steps[] = {{0, blank_cell(dark)},
                 {10, blank_cell(dark)},
                 {30, {U'A', shade_colour(Shade::plain), dark, false}},
                 {63, {U'A', shade_colour(Shade::bold), dark, false}}};
    for (const auto& step : steps) {
        machine.set_dac(250, step.red, 0, 0);
        composer.compose(machine, picture);
        EXPECT_EQ(at(picture, 9, 34), step.shown) << "red " << int(step.red);
    }
}

TEST(GlyphMatcher, EveryFontGlyphIsRecognisedAsItsOwnCode) {
    GlyphMatcher matcher;
    // The counter is an int because a uint8_t would wrap to 0 and never reach 256. The test also
    // needs these glyphs to differ from one another, since one pattern can give back only one
    // code.
    for (int code = 1; code < 256; ++code) {
        if (code == 0x20 || code == 0xFF) continue;  // the blanks, with code 0
        EXPECT_EQ(matcher.code(font_pattern(static_cast<uint8_t>(code))), code);
    }
    EXPECT_EQ(matcher.character(0), U' ');
}

TEST(GlyphMatcher, UnknownShapesFallBackToTheBlockOfTheirLitQuadrants) {
    GlyphMatcher matcher;
    auto quadrants = [](bool tl, bool tr, bool bl, bool br) {
        CellPattern p = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool lit = y < 4 ? (x < 4 ? tl : tr) : (x < 4 ? bl : br);
                // a stray pixel keeps the shape clear of every font glyph
                if (y == 0 && x == 0) lit = !lit;
                // Pixels go in row by row from the left, so the top-left one ends up highest, 63
                // places above the last.
                p = p << 1 | lit;
            }
        return p;
    };
    EXPECT_EQ(matcher.character(quadrants(true, false, false, true)), U'\u259A');
    EXPECT_EQ(matcher.character(quadrants(false, true, true, true)), U'\u259F');
    // One lit pixel of 64 lights no quadrant, yet the cell becomes a light shade and not a space,
    // so something stays visible.
    EXPECT_EQ(matcher.character(quadrants(false, false, false, false)), U'\u2591');
    EXPECT_EQ(matcher.character(quadrants(true, true, true, true)), U'\u2588');
}

}  // namespace
}  // namespace host::terminal
