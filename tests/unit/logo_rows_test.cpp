// The title logo checked as data: the frame every picture must keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "intro/intro.h"

namespace {

// The glyph bytes are code page 437 codes. The tests compare these raw bytes, and show_row turns
// the same ones into Unicode for failure messages.
constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kLowerHalf = 0xDC;
constexpr uint8_t kFullBlock = 0xDB;
constexpr uint8_t kUpperHalf = 0xDF;
constexpr uint8_t kLightLine = 0xB3;
constexpr uint8_t kLightShade = 0xB0;
constexpr uint8_t kMediumShade = 0xB1;
constexpr uint8_t kDarkShade = 0xB2;
constexpr uint8_t kTilde = 0x7E;

// cell() checks no bounds, so callers must keep rows within 1 to 16 and positions within 1 to 56.
constexpr int kRows = 16;
constexpr int kWidth = 56;
// Row 13 is the band's lower edge: several checks stop at row 12 because neither the light lines
// nor the six strokes are required there.
constexpr int kFirstBandRow = 6;
constexpr int kLastBandRow = 13;
constexpr int kLeftLine = 8;    // the letter area lies strictly between the two lines
constexpr int kRightLine = 50;
// Six characters from position 51 fill 51 to 56, so the tag ends exactly at kWidth. A longer tag
// would run off the row.
constexpr const char* kTag = "<r4zk>";
constexpr int kTagRow = 7;
constexpr int kTagStart = 51;
constexpr int kTildeRow = 6;
constexpr int kTildePosition = 55;

// Rows and positions counted from 1, as the logo is described.
uint8_t cell(int row, int position) { return logo_rows[row - 1][position - 1]; }

bool is_shade(uint8_t c) { return c == kLightShade || c == kMediumShade || c == kDarkShade; }
bool is_half_block(uint8_t c) { return c == kLowerHalf || c == kUpperHalf; }

// Cells that hold plain characters instead of art; the glyph checks skip them. The 6 is the length
// of kTag and must change with it.
bool is_text_cell(int row, int position) {
    return (row == kTildeRow && position == kTildePosition) ||
           (row == kTagRow && position >= kTagStart && position < kTagStart + 6);
}

// Positions 2 to 7 lie left of the light line at 8, and 51 onwards right of the one at 50. There
// is no upper bound here, so callers stop at kWidth.
bool in_band_end(int position) { return (position >= 2 && position <= 7) || position >= 51; }

// A shade with a full block on both sides is the core of a letter stroke; every
// other shade in the band is the band's own shading.
bool is_stroke_core(int row, int position) {
    // The position tests come before the neighbour reads on purpose: at position 1 the left
    // neighbour would be index -1, and at 56 the right one would be past the row.
    return is_shade(cell(row, position)) && position > 1 && position < kWidth &&
           cell(row, position - 1) == kFullBlock && cell(row, position + 1) == kFullBlock;
}

// Builds a readable picture of the row for failure messages, so a broken cell can be seen in its
// surroundings.
std::string show_row(int row) {
    std::string text;
    for (int p = 1; p <= kWidth; ++p) {
        switch (cell(row, p)) {
            case kSpace: text += ' '; break;
            case kLowerHalf: text += "\u2584"; break;
            case kFullBlock: text += "\u2588"; break;
            case kUpperHalf: text += "\u2580"; break;
            case kLightLine: text += "\u2502"; break;
            case kLightShade: text += "\u2591"; break;
            case kMediumShade: text += "\u2592"; break;
            case kDarkShade: text += "\u2593"; break;
            // The tilde and tag characters are ASCII and pass through unchanged. An unexpected
            // byte also lands here raw, which is why the glyph test prints its hex value as well.
            default: text += static_cast<char>(cell(row, p));
        }
    }
    return "row " + std::to_string(row) + ": " + text;
}

TEST(LogoRows, TextCharactersStandOnlyInTheTildeAndTagCells) {
    EXPECT_EQ(cell(kTildeRow, kTildePosition), kTilde);
    // Position 56 is not a text cell, so the art check below would accept a block here; this line
    // demands a blank.
    EXPECT_EQ(cell(kTildeRow, kTildePosition + 1), kSpace);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cell(kTagRow, kTagStart + i), static_cast<uint8_t>(kTag[i])) << "tag character " << i;

    const std::set<uint8_t> art = {kSpace,      kLowerHalf,  kFullBlock,   kUpperHalf,
                                   kLightLine, kLightShade, kMediumShade, kDarkShade};
    for (int row = 1; row <= kRows; ++row)
        for (int p = 1; p <= kWidth; ++p)
            if (!is_text_cell(row, p)) {
                // The int cast makes the byte print as a number instead of a character, and
                // std::hex comes after the position so that p stays decimal.
                EXPECT_TRUE(art.count(cell(row, p)))
                    << show_row(row) << "\nposition " << p << " holds 0x" << std::hex << int(cell(row, p));
            }
}

// A range of rows, both ends included, and which glyphs it may use besides blocks and spaces.
struct RowGlyphs {
    int first_row;
    int last_row;
    bool light_lines;
    bool shades;
};

// Blocks and spaces may stand anywhere; light lines and shades only inside their rows.
TEST(LogoRows, EachRowGroupUsesOnlyItsGlyphs) {
    // The ranges join without gap or overlap from 1 to 16, so each row is checked against exactly
    // one group.
    const RowGlyphs groups[] = {
        {1, 4, false, false},     // upper ornament and the tops of the letters
        {5, 5, true, false},      // the letters, above the band
        {6, 13, true, true},      // the letters on the band
        {14, 16, false, false},   // lower ornament
    };
    for (const RowGlyphs& group : groups)
        for (int row = group.first_row; row <= group.last_row; ++row)
            for (int p = 1; p <= kWidth; ++p) {
                if (is_text_cell(row, p)) continue;
                const uint8_t c = cell(row, p);
                const bool block = c == kSpace || c == kFullBlock || is_half_block(c);
                const bool allowed = block || (group.light_lines && c == kLightLine) ||
                                     (group.shades && is_shade(c));
                EXPECT_TRUE(allowed) << show_row(row) << "\nposition " << p;
            }
}

TEST(LogoRows, FirstAndLastRowsHoldOneCharacterEach) {
    struct Single {
        int row;
        int position;
        uint8_t glyph;
    };
    const Single singles[] = {{1, 16, kLowerHalf}, {16, 17, kUpperHalf}};
    for (const Single& s : singles) {
        // Collecting the filled positions checks number and place in one comparison, and a failure
        // lists them all. The braces in the expected vector matter: they make one element holding
        // the position, where parentheses would make that many zeros.
        std::vector<int> filled;
        for (int p = 1; p <= kWidth; ++p)
            if (cell(s.row, p) != kSpace) filled.push_back(p);
        EXPECT_EQ(filled, std::vector<int>{s.position}) << show_row(s.row);
        EXPECT_EQ(cell(s.row, s.position), s.glyph) << show_row(s.row);
    }
}

TEST(LogoRows, OnlyRowFifteenReachesBothEdges) {
    for (int row = 1; row <= kRows; ++row) {
        const bool both = cell(row, 1) != kSpace && cell(row, kWidth) != kSpace;
        // Checked both ways: row 15 must reach both edges, and the other rows must leave at least
        // one edge blank.
        EXPECT_EQ(both, row == 15) << show_row(row);
    }
}

TEST(LogoRows, BandRowsLeaveTheFirstPositionBlankAndFrameTheLetterArea) {
    for (int row = kFirstBandRow; row <= kLastBandRow; ++row)
        EXPECT_EQ(cell(row, 1), kSpace) << show_row(row);
    for (int row = kFirstBandRow; row <= 12; ++row) {
        EXPECT_EQ(cell(row, kLeftLine), kLightLine) << show_row(row);
        EXPECT_EQ(cell(row, kRightLine), kLightLine) << show_row(row);
    }
}

struct BandEnd {
    int first_row;
    int last_row;
    std::set<uint8_t> glyphs;
};

TEST(LogoRows, BandEndsHoldNoPartOfALetter) {
    // No set contains the light line, so the lines at 8 and 50 cannot stray into the ends. Only
    // rows 6 and 7 may hold spaces, as at position 56 beside the tilde.
    const BandEnd ends[] = {
        {6, 7, {kLightShade, kMediumShade, kDarkShade, kSpace}},
        {8, 12, {kLightShade, kMediumShade, kDarkShade}},
        {13, 13, {kDarkShade, kLowerHalf, kFullBlock, kUpperHalf}},
    };
    for (const BandEnd& end : ends)
        for (int row = end.first_row; row <= end.last_row; ++row)
            for (int p = 2; p <= kWidth; ++p)
                if (in_band_end(p) && !is_text_cell(row, p)) {
                    EXPECT_TRUE(end.glyphs.count(cell(row, p))) << show_row(row) << "\nposition " << p;
                }
}

// In the band every full block of the letter area belongs to a stroke of three
// cells, full block, shade, full block, and a stroke never touches the band's
// shading: a light line parts them, or a half block where the stroke steps aside.
TEST(LogoRows, LetterStrokesAreThreeCellsWideAndPartedFromTheBand) {
    for (int row = kFirstBandRow; row <= kLastBandRow; ++row) {
        int strokes = 0;
        for (int p = kLeftLine + 1; p < kRightLine; ++p) {
            if (cell(row, p) != kFullBlock) continue;
            // A full block at 9 needs a shade at 10 and a full block at 11. The last possible
            // start is 47, which ends at 49. ASSERT stops the test because the skip below relies
            // on a whole stroke.
            ASSERT_TRUE(p + 2 < kRightLine && is_stroke_core(row, p + 1))
                << show_row(row) << "\nfull block at " << p << " starts no stroke";
            // With starts from 9 to 47 these neighbours range from 8 to 50, so both reads stay
            // inside the row, and the outermost ones are the light lines themselves.
            for (int outside : {p - 1, p + 3}) {
                const uint8_t c = cell(row, outside);
                EXPECT_TRUE(c == kLightLine || is_half_block(c))
                    << show_row(row) << "\nstroke at " << p << " touches 0x" << std::hex << int(c)
                    << " at " << std::dec << outside;
            }
            ++strokes;
            // Together with the loop's own step this moves to p + 3, past the stroke. Otherwise
            // its closing full block would be taken for the start of another.
            p += 2;
        }
        // D and 0 have two upright strokes each, L and 7 one.
        if (row <= 12) {
            EXPECT_EQ(strokes, 6) << show_row(row);
        }
    }
}

// Anything but light or medium counts as 3, so callers must test is_shade first.
int shade_level(uint8_t c) { return c == kLightShade ? 1 : c == kMediumShade ? 2 : 3; }

// One shade per row for the band and one for the stroke cores.
struct RowShades {
    // Zero means no such shade was found, as for the cores of a row without strokes.
    int band = 0;
    int core = 0;
};

RowShades shades_of(int row) {
    RowShades shades;
    for (int p = 2; p <= kWidth; ++p) {
        if (!is_shade(cell(row, p))) continue;
        // The reference selects which of the two levels this cell is compared with and then
        // updates.
        int& level = is_stroke_core(row, p) ? shades.core : shades.band;
        const int found = shade_level(cell(row, p));
        EXPECT_TRUE(level == 0 || level == found) << show_row(row) << "\nmixed shades at " << p;
        // Stored even after a mismatch, so levels 1 1 2 2 are reported once, at the first 2, and
        // not again for the cell after it.
        level = found;
    }
    return shades;
}

TEST(LogoRows, BandDarkensDownwardsWhileStrokeCoresRunDarkLightDark) {
    std::vector<int> band, core;
    for (int row = kFirstBandRow; row <= kLastBandRow; ++row) {
        const RowShades shades = shades_of(row);
        EXPECT_NE(shades.band, 0) << show_row(row);
        band.push_back(shades.band);
        if (shades.core != 0) core.push_back(shades.core);
    }
    EXPECT_EQ(band.front(), 1);
    EXPECT_EQ(band.back(), 3);
    EXPECT_NE(std::find(band.begin(), band.end(), 2), band.end());
    for (size_t i = 1; i < band.size(); ++i)
        EXPECT_LE(band[i - 1], band[i]) << "band row " << kFirstBandRow + i;

    // ASSERT guards the front(), back() and *lightest reads below, which need a filled vector.
    // Since rows without cores were left out, seven entries also mean that one of the eight band
    // rows has none.
    ASSERT_EQ(core.size(), 7u) << "every row from 6 to 12 has stroke cores";
    EXPECT_EQ(core.front(), 3);
    EXPECT_EQ(core.back(), 3);
    // min_element gives the first of equal minima. For 3 2 1 1 1 2 3 the steps up to the first 1
    // must not rise; the later ones, the level run included, must not fall.
    const auto lightest = std::min_element(core.begin(), core.end());
    EXPECT_EQ(*lightest, 1);
    for (auto it = core.begin() + 1; it != core.end(); ++it) {
        if (it <= lightest)
            EXPECT_GE(*(it - 1), *it) << "cores lighten towards the middle";
        else
            EXPECT_LE(*(it - 1), *it) << "cores darken below the middle";
    }
}

}  // namespace
