// The stage: the picture blown up by whole factors into RGBA canvas pixels,
// redrawn only where it changed, and the 4:3 rectangle it is smoothed to.
#include "host/web/stage.h"

#include <gtest/gtest.h>

namespace {

host::picture::RgbPicture picture(int width, int height, uint32_t colour = 0) {
    host::picture::RgbPicture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
    return p;
}

// The canvas pixel at (x, y) as 0x00RRGGBB, read back from its RGBA bytes.
uint32_t canvas_rgb(const host::web::Stage& stage, int x, int y) {
    // The canvas is held as 32-bit words, but its bytes are read in memory order, so the check
    // does not depend on the machine's byte order.
    uint32_t rgba = stage.canvas_pixels()[static_cast<size_t>(y) * static_cast<size_t>(stage.canvas_width()) +
                                          static_cast<size_t>(x)];
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&rgba);
    // Every pixel read through this helper must also be opaque.
    EXPECT_EQ(bytes[3], 255);
    return static_cast<uint32_t>(bytes[0]) << 16 | static_cast<uint32_t>(bytes[1]) << 8 | bytes[2];
}

TEST(Stage, BlowsUpByWholeFactorsAndShowsAt4To3) {
    // On 1920x1080 the largest 4:3 rectangle is 1440x1080, centred at x = (1920 - 1440) / 2 = 240.
    // A 320x200 picture fits 4 times across (1440 / 320 = 4.5) and 5 times down (1080 / 200 =
    // 5.4), giving a 1280x1000 canvas. The two factors are independent and neither falls below 1.
    struct Case {
        int stage_width, stage_height, picture_width, picture_height;
        int canvas_width, canvas_height;
        host::web::StageRect shown;
    } cases[] = {
        {960, 720, 720, 400, 720, 400, {0, 0, 960, 720}},
        {960, 720, 320, 200, 960, 600, {0, 0, 960, 720}},
        {1920, 1080, 720, 400, 1440, 800, {240, 0, 1440, 1080}},
        {1920, 1080, 320, 200, 1280, 1000, {240, 0, 1440, 1080}},
        {800, 1000, 360, 400, 720, 400, {0, 200, 800, 600}},
        {320, 200, 720, 400, 720, 400, {26, 0, 267, 200}},  // smaller than the picture: the browser shrinks it
    };
    for (const Case& c : cases) {
        host::web::Stage stage;
        // The stage needs its size before the picture comes, as the canvas size follows from both.
        stage.resize(c.stage_width, c.stage_height);
        stage.show(picture(c.picture_width, c.picture_height));
        std::string where = std::to_string(c.picture_width) + "x" + std::to_string(c.picture_height) + " on " +
                            std::to_string(c.stage_width) + "x" + std::to_string(c.stage_height);
        EXPECT_EQ(stage.canvas_width(), c.canvas_width) << where;
        EXPECT_EQ(stage.canvas_height(), c.canvas_height) << where;
        host::web::StageRect r = stage.shown_rect();
        EXPECT_EQ(r.x, c.shown.x) << where;
        EXPECT_EQ(r.y, c.shown.y) << where;
        EXPECT_EQ(r.width, c.shown.width) << where;
        EXPECT_EQ(r.height, c.shown.height) << where;
    }
}

TEST(Stage, EachPictureColourFillsItsBlownUpBlockInCanvasByteOrder) {
    host::picture::RgbPicture p = picture(320, 200);
    // Each source pixel gets a colour of its own: x is below 512 and y below 256, so the two never
    // overlap. Pixel (319, 199) is 0x13F0C7, whose three bytes differ, so swapped channels would
    // be caught.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) p.pixels[static_cast<size_t>(y * 320 + x)] = static_cast<uint32_t>(x << 12 | y);
    host::web::Stage stage;
    stage.resize(1920, 1080);  // 4 x 5
    stage.show(p);
    ASSERT_EQ(stage.canvas_width(), 1280);
    // The steps 7 and 3 share no factor with the block's 5 and 4, so the samples meet every
    // position inside a block without reading all 1280000 pixels.
    for (int y = 0; y < 1000; y += 7)
        for (int x = 0; x < 1280; x += 3) ASSERT_EQ(canvas_rgb(stage, x, y), p.at(x / 4, y / 5)) << x << ", " << y;
    // The loops stop short of the last column and row, so the far corner is checked on its own.
    EXPECT_EQ(canvas_rgb(stage, 1279, 999), p.at(319, 199));
}

TEST(Stage, RedrawsOnlyWhatChangedAndAllAfterAResize) {
    host::web::Stage stage;
    stage.resize(960, 720);  // 3 x 3 for mode 13
    host::picture::RgbPicture p = picture(320, 200, 0x000000);
    // The rectangle returned is in canvas pixels, not picture or stage pixels, and the first
    // picture covers the whole canvas.
    host::picture::PixelRect first = stage.show(p);
    EXPECT_EQ(first.width, 960);
    EXPECT_EQ(first.height, 600);
    EXPECT_TRUE(stage.show(p).empty()) << "nothing changed";
    // Source pixel (112, 72) at 3 x 3 becomes the block from (336, 216) to (338, 218). The reads
    // below take its middle and then the first pixel to its right, which must stay black.
    p.pixels[static_cast<size_t>(72 * 320 + 112)] = 0xFF0000;
    host::picture::PixelRect one = stage.show(p);
    EXPECT_EQ(one.x, 336);
    EXPECT_EQ(one.y, 216);
    EXPECT_EQ(one.width, 3);
    EXPECT_EQ(one.height, 3);
    EXPECT_EQ(canvas_rgb(stage, 337, 217), 0xFF0000u);
    EXPECT_EQ(canvas_rgb(stage, 339, 217), 0x000000u);
    stage.resize(1920, 1080);
    // The picture is the one just shown, so only the resize can explain a full redraw, now at 4 x
    // 5.
    host::picture::PixelRect all = stage.show(p);
    EXPECT_EQ(all.width, 1280);
    EXPECT_EQ(all.height, 1000);
}

}  // namespace
