// The title logo checked as data: the frame every picture must keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "intro/intro.h"

namespace {

// Reads the logo one cell at a time through `cell`, sorts the bytes with small predicates, and
// lets each test sweep the rows for one rule of the picture. The cells of the tilde and the tag
// are told apart by `is_text_cell`, so the sweeps over art can pass them by. Inside the band,
// `is_stroke_core` decides whether a shade belongs to a letter or to the background, and both the
// stroke test and `shades_of` rest on that choice. Failures print the whole row through
// `show_row`.
constexpr uint8_t space = 0x20;
constexpr uint8_t lower_half = 0xDC;
constexpr uint8_t full_block = 0xDB;
constexpr uint8_t upper_half = 0xDF;
constexpr uint8_t light_line = 0xB3;
constexpr uint8_t light_shade = 0xB0;
constexpr uint8_t medium_shade = 0xB1;
constexpr uint8_t dark_shade = 0xB2;
constexpr uint8_t tilde = 0x7E;

constexpr int logo_height = 16;
constexpr int width = 56;
// Shades are allowed in rows 6 to 13 only, but the two light lines are required just down to row
// 12, which is why some loops below stop one row short of `last_band_row`.
constexpr int first_band_row = 6;
constexpr int last_band_row = 13;
constexpr int left_line = 8;  // the letter area lies strictly between the two lines
constexpr int right_line = 50;
// Six characters from position 51 end exactly at position 56, the row's width. The literal 6 in
// `is_text_cell` and in the first test has to follow the length of this string.
constexpr const char* signature_tag = "<r4zk>";
constexpr int tag_row = 7;
constexpr int tag_start = 51;
constexpr int tilde_row = 6;
constexpr int tilde_position = 55;

// Rows and positions counted from 1, as the logo is described.
uint8_t cell(int row, int position) { return logo_rows[row - 1][position - 1]; }

bool is_shade(uint8_t c) { return c == light_shade || c == medium_shade || c == dark_shade; }
bool is_half_block(uint8_t c) { return c == lower_half || c == upper_half; }

bool is_text_cell(int row, int position) {
    return (row == tilde_row && position == tilde_position) ||
           (row == tag_row && position >= tag_start && position < tag_start + 6);
}

// Position 1 and the two line positions, 8 and 50, belong to neither end. The right end has no
// upper bound here, so callers stop at `width`.
bool in_band_end(int position) { return (position >= 2 && position <= 7) || position >= 51; }

// A shade with a full block on both sides is the core of a letter stroke; every
// other shade in the band is the band's own shading.
bool is_stroke_core(int row, int position) {
    // The bounds are tested before the neighbours are read, so a shade at position 1 or 56 never
    // looks outside its row. The position itself must already lie from 1 to 56.
    return is_shade(cell(row, position)) && position > 1 && position < width && cell(row, position - 1) == full_block &&
           cell(row, position + 1) == full_block;
}

std::string show_row(int row) {
    std::string text;
    for (int p = 1; p <= width; ++p) {
        // The block bytes are code page 437, which a UTF-8 terminal would garble, so each is
        // replaced by the Unicode character of the same shape. Plain ASCII, such as the tag, goes
        // through the default branch as it is.
        switch (cell(row, p)) {
        case space: text += ' '; break;
        case lower_half: text += "\u2584"; break;
        case full_block: text += "\u2588"; break;
        case upper_half: text += "\u2580"; break;
        case light_line: text += "\u2502"; break;
        case light_shade: text += "\u2591"; break;
        case medium_shade: text += "\u2592"; break;
        case dark_shade: text += "\u2593"; break;
        default: text += static_cast<char>(cell(row, p));
        }
    }
    return "row " + std::to_string(row) + ": " + text;
}

TEST(LogoRows, TextCharactersStandOnlyInTheTildeAndTagCells) {
    EXPECT_EQ(cell(tilde_row, tilde_position), tilde);
    EXPECT_EQ(cell(tilde_row, tilde_position + 1), space);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cell(tag_row, tag_start + i), static_cast<uint8_t>(signature_tag[i])) << "tag character " << i;

    // The tilde is left out on purpose: one standing anywhere but in its own cell fails the sweep
    // below.
    const std::set<uint8_t> art = {space,      lower_half,  full_block,   upper_half,
                                   light_line, light_shade, medium_shade, dark_shade};
    for (int row = 1; row <= logo_height; ++row)
        for (int p = 1; p <= width; ++p)
            if (!is_text_cell(row, p)) {
                // The cast to `int` makes the message show a number; a stream would print a
                // `uint8_t` as a character.
                EXPECT_TRUE(art.count(cell(row, p)))
                    << show_row(row) << "\nposition " << p << " holds 0x" << std::hex << int(cell(row, p));
            }
}

struct RowGlyphs {
    int first_row;
    int last_row;
    bool light_lines;
    bool shades;
};

// Blocks and spaces may stand anywhere; light lines and shades only inside their rows.
TEST(LogoRows, EachRowGroupUsesOnlyItsGlyphs) {
    // The groups join without a gap from row 1 to row 16. A row left out of this table would
    // simply go unchecked.
    const RowGlyphs groups[] = {
        {1, 4, false, false},    // upper ornament and the tops of the letters
        {5, 5, true, false},     // the letters, above the band
        {6, 13, true, true},     // the letters on the band
        {14, 16, false, false},  // lower ornament
    };
    for (const RowGlyphs& group : groups)
        for (int row = group.first_row; row <= group.last_row; ++row)
            for (int p = 1; p <= width; ++p) {
                if (is_text_cell(row, p)) continue;
                const uint8_t c = cell(row, p);
                const bool block = c == space || c == full_block || is_half_block(c);
                const bool allowed = block || (group.light_lines && c == light_line) || (group.shades && is_shade(c));
                EXPECT_TRUE(allowed) << show_row(row) << "\nposition " << p;
            }
}

TEST(LogoRows, FirstAndLastRowsHoldOneCharacterEach) {
    struct Single {
        int row;
        int position;
        uint8_t glyph;
    };
    const Single singles[] = {{1, 16, lower_half}, {16, 17, upper_half}};
    for (const Single& s : singles) {
        // Collecting all filled positions lets one comparison catch a missing, misplaced or extra
        // character, and the failure lists where they stand.
        std::vector<int> filled;
        for (int p = 1; p <= width; ++p)
            if (cell(s.row, p) != space) filled.push_back(p);
        EXPECT_EQ(filled, std::vector<int>{s.position}) << show_row(s.row);
        EXPECT_EQ(cell(s.row, s.position), s.glyph) << show_row(s.row);
    }
}

TEST(LogoRows, OnlyRowFifteenReachesBothEdges) {
    for (int row = 1; row <= logo_height; ++row) {
        // A row may touch one edge and still pass; only reaching both is reserved for row 15.
        const bool both = cell(row, 1) != space && cell(row, width) != space;
        EXPECT_EQ(both, row == 15) << show_row(row);
    }
}

TEST(LogoRows, BandRowsLeaveTheFirstPositionBlankAndFrameTheLetterArea) {
    for (int row = first_band_row; row <= last_band_row; ++row) EXPECT_EQ(cell(row, 1), space) << show_row(row);
    for (int row = first_band_row; row <= 12; ++row) {
        EXPECT_EQ(cell(row, left_line), light_line) << show_row(row);
        EXPECT_EQ(cell(row, right_line), light_line) << show_row(row);
    }
}

struct BandEnd {
    int first_row;
    int last_row;
    std::set<uint8_t> glyphs;
};

TEST(LogoRows, BandEndsHoldNoPartOfALetter) {
    // Spaces are accepted in rows 6 and 7 only. Row 6 needs that at position 56, the blank after
    // the tilde, which is not a text cell.
    const BandEnd ends[] = {
        {6, 7, {light_shade, medium_shade, dark_shade, space}},
        {8, 12, {light_shade, medium_shade, dark_shade}},
        {13, 13, {dark_shade, lower_half, full_block, upper_half}},
    };
    for (const BandEnd& end : ends)
        for (int row = end.first_row; row <= end.last_row; ++row)
            for (int p = 2; p <= width; ++p)
                if (in_band_end(p) && !is_text_cell(row, p)) {
                    EXPECT_TRUE(end.glyphs.count(cell(row, p))) << show_row(row) << "\nposition " << p;
                }
}

// In the band every full block of the letter area belongs to a stroke of three
// cells, full block, shade, full block, and a stroke never touches the band's
// shading: a light line parts them, or a half block where the stroke steps aside.
TEST(LogoRows, LetterStrokesAreThreeCellsWideAndPartedFromTheBand) {
    for (int row = first_band_row; row <= last_band_row; ++row) {
        int strokes = 0;
        // The letter area is positions 9 to 49. A stroke may start no later than 47, so the
        // outside cells `p - 1` and `p + 3` stay within 8 to 50.
        for (int p = left_line + 1; p < right_line; ++p) {
            if (cell(row, p) != full_block) continue;
            ASSERT_TRUE(p + 2 < right_line && is_stroke_core(row, p + 1))
                << show_row(row) << "\nfull block at " << p << " starts no stroke";
            for (int outside : {p - 1, p + 3}) {
                const uint8_t c = cell(row, outside);
                EXPECT_TRUE(c == light_line || is_half_block(c))
                    << show_row(row) << "\nstroke at " << p << " touches 0x" << std::hex << int(c) << " at " << std::dec
                    << outside;
            }
            ++strokes;
            // With the loop's own step this moves three cells on. Without it the stroke's
            // right-hand full block would be taken for the start of another stroke.
            p += 2;
        }
        // D and 0 have two upright strokes each, L and 7 one.
        if (row <= 12) {
            EXPECT_EQ(strokes, 6) << show_row(row);
        }
    }
}

// Call it with a shade only: every other byte also comes out as 3.
int shade_level(uint8_t c) { return c == light_shade ? 1 : c == medium_shade ? 2 : 3; }

// One shade per row for the band and one for the stroke cores.
struct RowShades {
    // Zero means that no such shade has been found in the row.
    int band = 0;
    int core = 0;
};

RowShades shades_of(int row) {
    RowShades shades;
    for (int p = 2; p <= width; ++p) {
        if (!is_shade(cell(row, p))) continue;
        // The reference picks which of the two levels this cell is held against and then updates.
        // The first shade sets it, and a later one that differs is reported.
        int& level = is_stroke_core(row, p) ? shades.core : shades.band;
        const int found = shade_level(cell(row, p));
        EXPECT_TRUE(level == 0 || level == found) << show_row(row) << "\nmixed shades at " << p;
        level = found;
    }
    return shades;
}

TEST(LogoRows, BandDarkensDownwardsWhileStrokeCoresRunDarkLightDark) {
    std::vector<int> band, core;
    for (int row = first_band_row; row <= last_band_row; ++row) {
        const RowShades shades = shades_of(row);
        EXPECT_NE(shades.band, 0) << show_row(row);
        band.push_back(shades.band);
        // A row without cores, as row 13 may be, adds nothing here, while `band` gets an entry for
        // each row so that its index plus 6 is the row.
        if (shades.core != 0) core.push_back(shades.core);
    }
    EXPECT_EQ(band.front(), 1);
    EXPECT_EQ(band.back(), 3);
    EXPECT_NE(std::find(band.begin(), band.end(), 2), band.end());
    for (size_t i = 1; i < band.size(); ++i) EXPECT_LE(band[i - 1], band[i]) << "band row " << first_band_row + i;

    // Stops the test before `front`, `back` and the dereference below could touch an empty vector.
    ASSERT_EQ(core.size(), 7u) << "every row from 6 to 12 has stroke cores";
    EXPECT_EQ(core.front(), 3);
    EXPECT_EQ(core.back(), 3);
    // `min_element` gives the first of equal minima. In 3, 2, 1, 1, 2, 3, 3 that is the third
    // entry: up to it levels may not rise, after it they may not fall, and the second 1 passes as
    // equal.
    const auto lightest = std::min_element(core.begin(), core.end());
    EXPECT_EQ(*lightest, 1);
    for (auto it = core.begin() + 1; it != core.end(); ++it) {
        if (it <= lightest) EXPECT_GE(*(it - 1), *it) << "cores lighten towards the middle";
        else EXPECT_LE(*(it - 1), *it) << "cores darken below the middle";
    }
}

}  // namespace
