/*
 * Scales tiny pictures into plain buffers of 32-bit pixels and compares the result pixel by pixel.
 * Each test configures a PictureScaler with the picture's size and a layout, then draws; the
 * scaler is given the whole picture, the part of it to redraw, the buffer and the buffer's row
 * length in pixels. Buffers often start as 0xDEAD, a value none of the pictures hold, so an
 * untouched pixel stands out. Partial draws and the whole-picture draw are held to the plain full
 * draw, and the changed-area search that feeds partial draws is tested alongside.
 */
#include "host/picture/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using host::picture::PictureLayout;
using host::picture::PictureScaler;
using host::picture::PixelRect;
using host::picture::RgbPicture;

// Grey is the even blend of black and white rounded down: (0 + 255) / 2 gives 127, or 0x7F, in
// each channel.
constexpr uint32_t black = 0x000000, white = 0xFFFFFF, grey = 0x7F7F7F;

// Pixels run row by row, so (x, y) is at y * w + x; a caller may pass an empty list and fill it
// before drawing.
RgbPicture picture(int w, int h, std::vector<uint32_t> pixels) { return {w, h, std::move(pixels)}; }

PictureLayout layout(int x, int y, int w, int h, int kx, int ky, bool bilinear) {
    PictureLayout l;
    l.x = x;
    l.y = y;
    l.width = w;
    l.height = h;
    l.prescale_x = kx;
    l.prescale_y = ky;
    l.bilinear = bilinear;
    return l;
}

// Scales a one-row picture to one output row, so the vertical factor stays 1 and the result shows
// the horizontal blending alone.
std::vector<uint32_t> scale_row(const RgbPicture& p, int out_width, int prescale, bool bilinear) {
    PictureScaler scaler;
    scaler.configure(p.width, p.height, layout(0, 0, out_width, 1, prescale, 1, bilinear));
    std::vector<uint32_t> out(static_cast<size_t>(out_width), 0xDEAD);
    scaler.draw(p, {0, 0, p.width, p.height}, out.data(), out_width);
    return out;
}

TEST(WindowScaler, SharpScalingBlendsOnlyTheSeamsOfTheBlownUpPicture) {
    RgbPicture edge = picture(2, 1, {black, white});
    struct Case {
        int out_width, prescale;
        bool bilinear;
        std::vector<uint32_t> expected;
    } cases[] = {
        {4, 2, true, {black, black, white, white}},                 // whole factor: no blending at all
        {5, 2, true, {black, black, grey, white, white}},           // one seam pixel between the blocks
        {3, 1, true, {black, grey, white}},                         // below twice the size: plain bilinear
        {6, 3, false, {black, black, black, white, white, white}},  // integer scaling
    };
    // For width 5 and prescale 2, the two pixels become four. The centre of output pixel 2 lies at
    // 2.5 * 4 / 5 = 2.0, right on the border between the black and white blocks, hence one grey;
    // its neighbours fall between pixels of one colour.
    for (const Case& c : cases)
        EXPECT_EQ(scale_row(edge, c.out_width, c.prescale, c.bilinear), c.expected) << c.out_width;
}

TEST(WindowScaler, RowsBlendOnlyAtTheSeamsAsColumnsDo) {
    RgbPicture edge = picture(1, 2, {black, white});
    struct Case {
        int out_height, prescale;
        std::vector<uint32_t> expected;
    } cases[] = {
        {4, 2, {black, black, white, white}},
        {5, 2, {black, black, grey, white, white}},
        {3, 1, {black, grey, white}},
    };
    for (const Case& c : cases) {
        PictureScaler scaler;
        // The output is one pixel wide with a row length of 1, so the index into the buffer is the
        // output row.
        scaler.configure(1, 2, layout(0, 0, 1, c.out_height, 1, c.prescale, true));
        std::vector<uint32_t> out(static_cast<size_t>(c.out_height), 0xDEAD);
        scaler.draw(edge, {0, 0, 1, 2}, out.data(), 1);
        EXPECT_EQ(out, c.expected) << c.out_height;
    }
}

// Every part of the picture redrawn on its own gives the very pixels of one
// whole draw, seams between rows and columns included.
TEST(WindowScaler, PiecewiseDrawsAddUpToTheWholeDraw) {
    RgbPicture p = picture(7, 5, {});
    uint32_t seed = 12345;
    // A fixed seed gives the same picture on each run; unsigned arithmetic wraps, and the shift by
    // 8 leaves 24 bits, keeping the top byte zero.
    for (int i = 0; i < 35; ++i) p.pixels.push_back((seed = seed * 1103515245u + 12345u) >> 8);
    for (PictureLayout l :
         {layout(2, 1, 31, 23, 4, 4, true), layout(0, 0, 17, 13, 2, 2, true), layout(1, 1, 14, 10, 2, 2, false)}) {
        PictureScaler scaler;
        scaler.configure(7, 5, l);
        // The buffers hold 34 by 25 pixels, enough for the largest layout, which ends at column 2
        // + 31 = 33 and row 1 + 23 = 24.
        std::vector<uint32_t> whole(34 * 25, 0), pieces(34 * 25, 0);
        scaler.draw(p, {0, 0, 7, 5}, whole.data(), 34);
        // Pieces are two columns by one row, the last in a row being one column wide as 7 is odd.
        // The full picture goes with each piece, so a seam can blend with a neighbour outside the
        // piece.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; x += 2) scaler.draw(p, {x, y, std::min(2, 7 - x), 1}, pieces.data(), 34);
        EXPECT_EQ(pieces, whole) << l.width << "x" << l.height;
        // Two untouched buffers would also be equal, so this makes sure something was drawn.
        EXPECT_NE(std::count(whole.begin(), whole.end(), 0u), static_cast<long>(whole.size()));
    }
}

// Red fades out as blue fades in, each halving to 0x7F in the middle, while green must stay 0 with
// nothing carried over from its neighbours.
TEST(WindowScaler, BlendsEachChannelOnItsOwn) {
    RgbPicture colours = picture(2, 1, {0xFF0000, 0x0000FF});
    EXPECT_EQ(scale_row(colours, 3, 1, true), (std::vector<uint32_t>{0xFF0000, 0x7F007F, 0x0000FF}));
}

TEST(WindowScaler, DrawsInsideTheLayoutRectangle) {
    RgbPicture p = picture(2, 2, {1, 2, 3, 4});
    PictureScaler scaler;
    // Twice the size exactly, so the small values come through unblended. The rectangle leaves
    // margins in the 6 by 7 buffer on all four sides.
    scaler.configure(2, 2, layout(1, 2, 4, 4, 2, 2, true));
    std::vector<uint32_t> out(6 * 7, 0xDEAD);
    PixelRect drawn = scaler.draw(p, {0, 0, 2, 2}, out.data(), 6);
    EXPECT_EQ(drawn.x, 1);
    EXPECT_EQ(drawn.y, 2);
    EXPECT_EQ(drawn.width, 4);
    EXPECT_EQ(drawn.height, 4);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 6; ++x) {
            bool inside = x >= 1 && x < 5 && y >= 2 && y < 6;
            // Integer division maps an output pixel back to its source: (3, 4) gives (4 - 2) / 2 *
            // 2 + (3 - 1) / 2 = 3, the picture's last pixel.
            uint32_t expected = inside ? p.pixels[static_cast<size_t>((y - 2) / 2 * 2 + (x - 1) / 2)] : 0xDEAD;
            EXPECT_EQ(out[static_cast<size_t>(y * 6 + x)], expected) << x << "," << y;
        }
    }
}

TEST(WindowScaler, PartialDrawTouchesOnlyPixelsThatDependOnTheChange) {
    RgbPicture before = picture(8, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    RgbPicture after = before;
    after.pixels[5] = 99;
    PixelRect changed = host::picture::changed_area(before, after);
    ASSERT_EQ(changed.x, 5);
    ASSERT_EQ(changed.width, 1);

    PictureScaler scaler;
    scaler.configure(8, 1, layout(0, 0, 20, 1, 2, 1, true));
    std::vector<uint32_t> full(20), partial(20);
    scaler.draw(after, {0, 0, 8, 1}, full.data(), 20);
    scaler.draw(before, {0, 0, 8, 1}, partial.data(), 20);
    PixelRect drawn = scaler.draw(after, changed, partial.data(), 20);
    EXPECT_EQ(partial, full);  // the rest was right already
    // One picture pixel covers 20 / 8 = 2.5 output pixels; the limit allows for seams beside it
    // but rules out redrawing the row.
    EXPECT_LT(drawn.width, 6);
    for (int x = 0; x < 20; ++x) {
        bool inside = x >= drawn.x && x < drawn.x + drawn.width;
        if (!inside) {
            EXPECT_NE(full[static_cast<size_t>(x)], 99u) << x;
        }
    }
}

TEST(WindowScaler, ChangedAreaIsTheBoundingBoxOfTheDifferences) {
    RgbPicture a = picture(4, 3, std::vector<uint32_t>(12, 0));
    RgbPicture b = a;
    EXPECT_TRUE(host::picture::changed_area(a, b).empty());
    // The differences are at (1, 1) and (3, 2), so the box spans columns 1 to 3 and rows 1 to 2,
    // both ends counted.
    b.pixels[1 * 4 + 1] = 5;
    b.pixels[2 * 4 + 3] = 5;
    PixelRect r = host::picture::changed_area(a, b);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.y, 1);
    EXPECT_EQ(r.width, 3);
    EXPECT_EQ(r.height, 2);
    // Pictures of different sizes can't be compared pixel by pixel, so the area takes the second
    // picture's full size.
    RgbPicture other_size = picture(2, 2, std::vector<uint32_t>(4, 0));
    r = host::picture::changed_area(a, other_size);
    EXPECT_EQ(r.width, 2);
    EXPECT_EQ(r.height, 2);
}

}  // namespace

namespace {

// The whole picture drawn at once, as after a resize: the same pixels as a
// black fill and a draw of every row, the rows of the picture's first colour
// left to the fill, at every kind of layout.
TEST(WindowScaler, AWholeDrawIsABlackFillAndEveryRowDrawn) {
    RgbPicture text = picture(9, 8, std::vector<uint32_t>(72, 0x0000AA));  // blue, as a text screen's background
    for (int x = 2; x < 7; ++x) text.pixels[static_cast<size_t>(3 * 9 + x)] = 0xFFFF55;
    text.pixels[7 * 9 + 8] = 0xFFFFFF;  // the last pixel, at the picture's corner
    RgbPicture blank = picture(4, 3, std::vector<uint32_t>(12, 0x00AA00));
    struct Case {
        const char* what;
        const RgbPicture& picture;
        PictureLayout layout;
        int out_width, out_height;
    } cases[] = {
        {"sharp, bars at the sides", text, layout(6, 0, 28, 20, 2, 2, true), 40, 20},
        {"sharp, bars above and below", text, layout(0, 5, 31, 24, 3, 3, true), 31, 34},
        {"integer, centred", text, layout(3, 2, 18, 24, 2, 3, false), 24, 28},
        {"filling the output", text, layout(0, 0, 20, 17, 2, 2, true), 20, 17},
        {"one colour throughout", blank, layout(1, 1, 8, 6, 2, 2, false), 10, 8},
    };
    for (const Case& c : cases) {
        PictureScaler scaler;
        scaler.configure(c.picture.width, c.picture.height, c.layout);
        size_t size = static_cast<size_t>(c.out_width) * static_cast<size_t>(c.out_height);
        // The plain draw leaves the bars alone, so its buffer starts black; the other starts as
        // 0xDEAD to show any bar or row that draw_whole fails to fill.
        std::vector<uint32_t> whole(size, 0xDEAD), expected(size, black);
        scaler.draw(c.picture, {0, 0, c.picture.width, c.picture.height}, expected.data(), c.out_width);
        scaler.draw_whole(c.picture, whole.data(), c.out_width, c.out_height);
        EXPECT_EQ(whole, expected) << c.what;
    }
}

}  // namespace
