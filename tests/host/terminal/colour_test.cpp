#include <gtest/gtest.h>

#include "host/terminal/colour.h"

namespace host::terminal {
namespace {

TEST(ColourIntensity, SixBitsSpreadOverEight) {
    EXPECT_EQ(eight_bit(0), 0);
    // 21 is 010101 in binary and 85 is 01010101. Scaling by 255/63 gives the same number without
    // rounding.
    EXPECT_EQ(eight_bit(21), 85);
    EXPECT_EQ(eight_bit(42), 170);
    EXPECT_EQ(eight_bit(63), 255);
}

struct NearestCase {
    uint8_t r, g, b;
    int index;
};

// Expected indices worked out by hand from the xterm palette: cube levels
// 0, 95, 135, 175, 215, 255 at 16 + 36r + 6g + b, greys 8 + 10k at 232 + k.
TEST(Palette256, PicksTheNearestCubeColourOrGrey) {
    const NearestCase cases[] = {
        {0, 0, 0, 16},        {255, 255, 255, 231}, {255, 0, 0, 196},     {170, 0, 0, 124},
        {170, 85, 0, 130},    {85, 85, 255, 63},    {128, 128, 128, 244}, {8, 8, 8, 232},
        {238, 238, 238, 255}, {4, 0, 0, 16},        {0, 170, 170, 37},
    };
    for (const NearestCase& c : cases)
        EXPECT_EQ(nearest_palette256(c.r, c.g, c.b), c.index) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

std::string parameters(TerminalColour colour, bool background) {
    std::string out;
    ColourMapper::append_parameters(out, colour, background);
    return out;
}

TEST(TextColours, InSixteenColoursUseTheAnsiNumbers) {
    ColourMapper mapper(ColourDepth::basic16);
    // CGA order (blue = bit 0) against SGR order (red = bit 0).
    const char* foregrounds[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                                   "90", "94", "92", "96", "91", "95", "93", "97"};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(parameters(mapper.text_colour(i), false), foregrounds[i]) << i;
    // A background is the foreground number plus 10: CGA 1 is blue, 34, so 44.
    EXPECT_EQ(parameters(mapper.text_colour(1), true), "44");
    EXPECT_EQ(parameters(mapper.text_colour(6), true), "43");
}

// Eight colours: the bright half of the foregrounds is the dark half in
// bold, and bold goes off again for the dark half; backgrounds are dark.
TEST(TextColours, InEightColoursShowTheBrightHalfBold) {
    ColourMapper mapper(ColourDepth::basic8);
    const char* foregrounds[16] = {"22;30", "22;34", "22;32", "22;36", "22;31", "22;35", "22;33", "22;37",
                                   "1;30",  "1;34",  "1;32",  "1;36",  "1;31",  "1;35",  "1;33",  "1;37"};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(parameters(mapper.text_colour(i), false), foregrounds[i]) << i;
    EXPECT_EQ(parameters(mapper.text_colour(1), true), "44");
    EXPECT_EQ(parameters(mapper.text_colour(14), true), "43");
    EXPECT_EQ(parameters(mapper.rgb({63, 21, 21}), false), "1;31");
    EXPECT_EQ(parameters(mapper.rgb({63, 0, 0}), false), "22;31");  // nearer the dark red than the light one
}

// Without colours: black and the darkest steps show nothing, the dark text
// colours and dark grey plain, the bright ones bold.
TEST(TextColours, WithoutColoursAreShades) {
    ColourMapper mapper(ColourDepth::none);
    const Shade shades[16] = {Shade::none,  Shade::plain, Shade::plain, Shade::plain, Shade::plain, Shade::plain,
                              Shade::plain, Shade::plain, Shade::plain, Shade::bold,  Shade::bold,  Shade::bold,
                              Shade::bold,  Shade::bold,  Shade::bold,  Shade::bold};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(shade_in(mapper.text_colour(i)), shades[i]) << i;
        EXPECT_EQ(parameters(mapper.text_colour(i), false), "") << "a shade has no colour to set";
    }
    EXPECT_NE(mapper.text_colour(0), any_colour);
}

TEST(TextColours, InTruecolorAreTheVgaIntensities) {
    ColourMapper mapper(ColourDepth::truecolor);
    // Colour 6 is brown: its green is half its red, 85 against 170, not the dark yellow that equal
    // parts would give.
    EXPECT_EQ(parameters(mapper.text_colour(6), false), "38;2;170;85;0");
    EXPECT_EQ(parameters(mapper.text_colour(11), false), "38;2;85;255;255");
    EXPECT_EQ(parameters(mapper.text_colour(0), true), "48;2;0;0;0");
}

TEST(TextColours, In256ColoursAreThePaletteNeighbours) {
    ColourMapper mapper(ColourDepth::palette256);
    EXPECT_EQ(parameters(mapper.text_colour(4), false), "38;5;124");
    EXPECT_EQ(parameters(mapper.text_colour(15), false), "38;5;231");
    EXPECT_EQ(parameters(mapper.text_colour(0), true), "48;5;16");
}

// The credits fade: every step of red has its own colour in 24 bits; in
// fewer colours the steps fall onto neighbours, black first, full red last.
TEST(FadeColours, RunFromBlackToRedAtEveryDepth) {
    ColourMapper truecolor(ColourDepth::truecolor), palette(ColourDepth::palette256), basic(ColourDepth::basic16);
    EXPECT_EQ(parameters(truecolor.rgb({0, 0, 0}), false), "38;2;0;0;0");
    EXPECT_EQ(parameters(truecolor.rgb({32, 0, 0}), false), "38;2;130;0;0");
    EXPECT_EQ(parameters(truecolor.rgb({63, 0, 0}), false), "38;2;255;0;0");
    EXPECT_EQ(parameters(palette.rgb({0, 0, 0}), false), "38;5;16");
    EXPECT_EQ(parameters(palette.rgb({63, 0, 0}), false), "38;5;196");
    EXPECT_EQ(parameters(basic.rgb({0, 0, 0}), false), "30");
    EXPECT_EQ(parameters(basic.rgb({42, 0, 0}), false), "31");
    int distinct_truecolor = 0, distinct_palette = 0;
    // Starts at 1 because each step is compared with the one below it. That makes 63 comparisons,
    // so a count of 63 means no two neighbouring steps share a colour.
    for (uint8_t red = 1; red < 64; ++red) {
        distinct_truecolor += truecolor.rgb({red, 0, 0}) != truecolor.rgb({uint8_t(red - 1), 0, 0});
        distinct_palette += palette.rgb({red, 0, 0}) != palette.rgb({uint8_t(red - 1), 0, 0});
    }
    EXPECT_EQ(distinct_truecolor, 63);
    EXPECT_GE(distinct_palette, 5);  // the five cube reds at least
}

// Without colours the fade still rises and falls: nothing, plain, bold.
TEST(FadeColours, WithoutColoursRiseThroughThreeShades) {
    ColourMapper mapper(ColourDepth::none);
    std::string seen;
    for (uint8_t red = 0; red < 64; ++red) {
        char step = "npb"[static_cast<int>(shade_in(mapper.rgb({red, 0, 0})))];
        if (seen.empty() || seen.back() != step) seen += step;
    }
    EXPECT_EQ(seen, "npb");
    EXPECT_EQ(shade_in(mapper.rgb({15, 0, 0})), Shade::none);
    EXPECT_EQ(shade_in(mapper.rgb({16, 0, 0})), Shade::plain);
    EXPECT_EQ(shade_in(mapper.rgb({48, 0, 0})), Shade::bold);
}

}  // namespace
}  // namespace host::terminal
