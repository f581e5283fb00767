// The two PNG stills, read with libpng: the title screen in the art colour
// the clock reading picks, the credits at full red, each with the pixel shape
// that shows it at 4:3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "capture_support.h"
#include "captured_files.h"

namespace tests::capture {
namespace {

// Captures the stills with various options, decodes both PNGs and checks them pixel by pixel. The
// title is sorted by text row into logo, signature and stray colours, and the credits are reduced
// to a grid of lit and dark cells. Scaling is checked against a capture at native size. For the
// pixel shape, the decoded density is turned into an aspect ratio, and the raw bytes are compared
// once the chunk that carries it is cut out.
constexpr uint32_t black = 0x000000, full_red = 0xFF0000;

// Text mode cells are 9 x 16; rows and columns counted from 1 as the program does.
constexpr int text_cell_width = 9, text_cell_height = 16;
constexpr int first_logo_row = 5, last_logo_row = 20, signature_row = 23, cursor_row = 24;

// The credits screen: 8 x 8 cells of the 40 x 25 grid of mode 13.
constexpr int graphics_cell = 8;
// Row and column count from 1, as on the title screen, so the checks subtract 1 from each before
// they index the grid.
struct CreditLine {
    int row, column;
    const char* text;
};
constexpr CreditLine credit_lines[] = {{10, 15, "Art By r4zk"}, {12, 15, "Coded By NeB"}};

struct Stills {
    Image title, credits;
};

Stills capture_stills(const std::vector<std::string>& options) {
    CapturedFiles files = capture_without_video(options);
    // Capturing is part of the check: each test that calls this also requires a silent run and two
    // PNGs that decode without an error.
    EXPECT_EQ(files.err, "") << "a capture off the terminal prints nothing but errors";
    std::string error;
    Stills stills;
    stills.title = decode_png(files.title, error);
    EXPECT_EQ(error, "") << "title.png";
    stills.credits = decode_png(files.credits, error);
    EXPECT_EQ(error, "") << "credits.png";
    return stills;
}

struct ClockCase {
    const char* time;  // nullptr: the default reading
    uint32_t logo_colour;
};

void PrintTo(const ClockCase& c, std::ostream* os) {
    // Exactly enough for `#`, six hex digits and the closing zero.
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06X", c.logo_colour);
    *os << (c.time == nullptr ? std::string("the default reading") : "--time " + std::string(c.time))
        << ": the logo in " << colour;
}

// at_12_00_00_00 for --time 12:00:00.00.
std::string clock_case_name(const ::testing::TestParamInfo<ClockCase>& info) {
    // googletest accepts only letters, digits and underscores in these names, so the colons and
    // the dot of a time turn into underscores below, and the null reading gets a name of its own.
    if (info.param.time == nullptr) return "default_reading";
    std::string name = "at_";
    for (const char* c = info.param.time; *c != 0; ++c) name += *c >= '0' && *c <= '9' ? *c : '_';
    return name;
}

class TitleStill : public ::testing::TestWithParam<ClockCase> {};

TEST_P(TitleStill, ShowsTheLogoAndSignatureInTheArtColourOfTheClockReading) {
    const ClockCase& c = GetParam();
    std::vector<std::string> options;
    if (c.time != nullptr) options = {"--time", c.time};
    Image title = capture_stills(options).title;
    ASSERT_EQ(title.width, 720);
    ASSERT_EQ(title.height, 400);
    // The logo has to pass 16 * 16 * 9 * 20 = 46080 pixels. That is as much as 20 solid cells in
    // each of its 16 rows, a quarter of the full 80 columns, which leaves room for the gaps in
    // shaded cells.
    int logo_pixels = 0, signature_pixels = 0;
    std::set<uint32_t> stray;
    for (int y = 0; y < title.height; ++y) {
        // Pixel rows 64 to 79 make text row 5, the first of the logo: 64 / 16 + 1 = 5.
        int row = y / text_cell_height + 1;
        for (int x = 0; x < title.width; ++x) {
            uint32_t colour = title.at(x, y);
            // The first cell of row 24 may hold any colour, because the text cursor can show
            // there.
            bool in_cursor_cell = row == cursor_row && x < text_cell_width;
            // The art colour counts only in the rows where it belongs; anywhere else it falls
            // through to the last branch and is stray like any other colour but black.
            if (colour == c.logo_colour && row >= first_logo_row && row <= last_logo_row) ++logo_pixels;
            else if (colour == c.logo_colour && row == signature_row) ++signature_pixels;
            else if (colour != black && !in_cursor_cell) stray.insert(colour);
        }
    }
    // The 16 logo rows are mostly solid blocks and shades.
    EXPECT_GT(logo_pixels, 16 * text_cell_height * 9 * 20);
    EXPECT_GT(signature_pixels, 100);
    // The streamed part is evaluated only when the check fails, so begin() is not dereferenced on
    // an empty set.
    EXPECT_TRUE(stray.empty()) << "a colour other than the art colour, e.g. 0x" << std::hex << *stray.begin();
}

// The default reading and midnight expect the same colour; noon has to give another, which shows
// that the option reaches the picture.
INSTANTIATE_TEST_SUITE_P(ClockReadings, TitleStill,
                         ::testing::Values(ClockCase{nullptr, 0x55FFFF}, ClockCase{"00:00:00.00", 0x55FFFF},
                                           ClockCase{"12:00:00.00", 0x555555}),
                         clock_case_name);

TEST(CreditsStill, ShowsBothLinesInFullRedAndNothingElse) {
    Image credits = capture_stills({}).credits;
    ASSERT_EQ(credits.width, 320);
    ASSERT_EQ(credits.height, 200);
    // Red pixels per cell of the grid.
    std::vector<int> red(40 * 25, 0);
    for (int y = 0; y < credits.height; ++y) {
        for (int x = 0; x < credits.width; ++x) {
            uint32_t colour = credits.at(x, y);
            ASSERT_TRUE(colour == black || colour == full_red)
                << "at " << x << "," << y << ": 0x" << std::hex << colour;
            // The pixel at 112,72 lies in cell (72 / 8) * 40 + 112 / 8 = 374, which is row 10,
            // column 15: the first letter of the first credit line.
            if (colour == full_red) ++red[static_cast<size_t>((y / graphics_cell) * 40 + x / graphics_cell)];
        }
    }
    // Works out the same index from the text: (10 - 1) * 40 + 15 - 1 = 374 for that first letter.
    // Spaces stay dark. The comparison below goes over the whole grid, so a missing letter and a
    // lit cell where none belongs both fail.
    std::vector<bool> expected_lit(40 * 25, false);
    for (const CreditLine& line : credit_lines)
        for (int i = 0; line.text[i] != '\0'; ++i)
            if (line.text[i] != ' ')
                expected_lit[static_cast<size_t>((line.row - 1) * 40 + line.column - 1 + i)] = true;
    for (int cell = 0; cell < 40 * 25; ++cell)
        EXPECT_EQ(red[static_cast<size_t>(cell)] > 0, expected_lit[static_cast<size_t>(cell)])
            << "row " << cell / 40 + 1 << ", column " << cell % 40 + 1;
}

TEST(StillScale, BlowsEachPixelUpToAnNByNBlock) {
    Stills native = capture_stills({});
    Stills scaled = capture_stills({"--scale", "3"});
    for (auto [small, large] : {std::pair{&native.title, &scaled.title}, std::pair{&native.credits, &scaled.credits}}) {
        ASSERT_EQ(large->width, small->width * 3);
        ASSERT_EQ(large->height, small->height * 3);
        // Counts the differing pixels and checks once, instead of reporting each one. Whole-number
        // division maps a block back to its source: the large pixels 6 to 8 all come from small
        // pixel 2.
        int mismatches = 0;
        for (int y = 0; y < large->height; ++y)
            for (int x = 0; x < large->width; ++x) mismatches += large->at(x, y) != small->at(x / 3, y / 3);
        EXPECT_EQ(mismatches, 0);
    }
}

// The shape a viewer gives the whole picture from its pHYs chunk.
double shown_aspect(const Image& image) {
    // More pixels per unit mean narrower pixels, so each side is divided by its own density. A
    // title of 720 x 400 comes out at 4:3 when the densities stand as 27 to 20: (720 / 27) / (400
    // / 20) = 1.333.
    return (image.width / static_cast<double>(image.per_unit_x)) /
           (image.height / static_cast<double>(image.per_unit_y));
}

TEST(StillAspect, ByDefaultEachStillAsksToBeShownAt4By3WhateverItsScale) {
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--aspect", "4:3", "--scale", "3"}}) {
        Stills stills = capture_stills(options);
        for (const Image* still : {&stills.title, &stills.credits}) {
            // Zero stands for a PNG without the chunk, and shown_aspect() divides by this value,
            // so it is ruled out first.
            ASSERT_GT(still->per_unit_x, 0u) << "no pHYs chunk";
            EXPECT_EQ(still->unit, 0) << "the chunk gives a shape, not a size";
            EXPECT_DOUBLE_EQ(shown_aspect(*still), 4.0 / 3.0) << still->width << "x" << still->height;
        }
    }
}

// The chunk is the only difference: without it the bytes are those of square
// pixels, as the stills were before they carried their shape.
std::vector<uint8_t> without_phys(const std::vector<uint8_t>& png) {
    // The 8 bytes of the PNG signature come before the first chunk and are copied as they are.
    std::vector<uint8_t> out(png.begin(), png.begin() + 8);
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so it takes 12
    // bytes more than its length says. The loop condition makes sure that length and type can be
    // read.
    for (size_t at = 8; at + 12 <= png.size();) {
        // The length is stored with its highest byte first and counts the data alone.
        size_t length = static_cast<size_t>(png[at]) << 24 | static_cast<size_t>(png[at + 1]) << 16 |
                        static_cast<size_t>(png[at + 2]) << 8 | png[at + 3];
        // Held to the end of the file, so that a length running past it cannot make the copy below
        // read out of bounds.
        size_t end = std::min(png.size(), at + 12 + length);
        if (std::string(png.begin() + static_cast<long>(at) + 4, png.begin() + static_cast<long>(at) + 8) != "pHYs")
            out.insert(out.end(), png.begin() + static_cast<long>(at), png.begin() + static_cast<long>(end));
        at = end;
    }
    return out;
}

TEST(StillAspect, SquareLeavesTheShapeOutAndChangesNothingElse) {
    Stills square = capture_stills({"--aspect", "square"});
    for (const Image* still : {&square.title, &square.credits}) EXPECT_EQ(still->per_unit_x, 0u) << "a pHYs chunk";
    CapturedFiles four_by_three = capture_without_video({}),
                  square_bytes = capture_without_video({"--aspect", "square"});
    // The raw titles have to differ first; otherwise the equality after cutting out the chunk
    // would hold even if the option did nothing.
    EXPECT_NE(four_by_three.title, square_bytes.title);
    EXPECT_EQ(without_phys(four_by_three.title), square_bytes.title);
    EXPECT_EQ(without_phys(four_by_three.credits), square_bytes.credits);
}

}  // namespace
}  // namespace tests::capture
