/*
 * Checks where a picture lands in a window of a given size, and how it is enlarged, for each
 * aspect and scaling choice. One table holds the picture and window sizes with the expected
 * rectangle, whole enlargement factors and filter, and a single loop compares every field of the
 * layout.
 */
#include "host/picture/layout.h"

#include <gtest/gtest.h>

namespace {

using host::AspectChoice;
using host::ScalingChoice;

TEST(WindowLayout, PicturePlacement) {
    struct Case {
        int picture_w, picture_h, out_w, out_h;
        AspectChoice aspect;
        ScalingChoice scaling;
        // The rectangle is centred in the window. For 720x400 in 1920x1080 at 4:3, the height
        // allows 1080 * 4 / 3 = 1440 columns, which leaves (1920 - 1440) / 2 = 240 on the left.
        // The factors are 1440 / 720 = 2 and 1080 / 400 rounded down to 2.
        int x, y, w, h, kx, ky;
        // Sharp scaling needs the filter for what the whole factors leave over; integer scaling
        // goes without it, even at 640x480, where a 720-wide picture has no whole factor that
        // fits.
        bool bilinear;
    } cases[] = {
        // Sharp: the largest 4:3 (or square-pixel) rectangle, blown up by whole factors first.
        {720, 400, 1440, 1080, AspectChoice::four_by_three, ScalingChoice::sharp, 0, 0, 1440, 1080, 2, 2, true},
        {720, 400, 1920, 1080, AspectChoice::four_by_three, ScalingChoice::sharp, 240, 0, 1440, 1080, 2, 2, true},
        {320, 200, 1440, 1080, AspectChoice::four_by_three, ScalingChoice::sharp, 0, 0, 1440, 1080, 4, 5, true},
        {360, 400, 800, 800, AspectChoice::four_by_three, ScalingChoice::sharp, 0, 100, 800, 600, 2, 1, true},
        {720, 400, 1440, 1080, AspectChoice::square, ScalingChoice::sharp, 0, 140, 1440, 800, 2, 2, true},
        {720, 400, 640, 480, AspectChoice::four_by_three, ScalingChoice::sharp, 0, 0, 640, 480, 1, 1, true},
        // Integer: whole factors only, nearest to the aspect the window allows.
        {320, 200, 1600, 1200, AspectChoice::four_by_three, ScalingChoice::integer, 0, 0, 1600, 1200, 5, 6, false},
        {320, 200, 1920, 1080, AspectChoice::four_by_three, ScalingChoice::integer, 320, 40, 1280, 1000, 4, 5, false},
        {720, 400, 1600, 1200, AspectChoice::four_by_three, ScalingChoice::integer, 80, 0, 1440, 1200, 2, 3, false},
        {720, 400, 1920, 1080, AspectChoice::square, ScalingChoice::integer, 240, 140, 1440, 800, 2, 2, false},
        {720, 400, 640, 480, AspectChoice::four_by_three, ScalingChoice::integer, 0, 0, 640, 480, 1, 1, false},
    };
    for (const Case& c : cases) {
        host::picture::PictureLayout l = host::picture::layout_picture(c.picture_w, c.picture_h, c.out_w, c.out_h,
                                                                       c.aspect, c.scaling);
        std::string what = std::to_string(c.picture_w) + "x" + std::to_string(c.picture_h) + " in " +
                           std::to_string(c.out_w) + "x" + std::to_string(c.out_h);
        EXPECT_EQ(l.x, c.x) << what;
        EXPECT_EQ(l.y, c.y) << what;
        EXPECT_EQ(l.width, c.w) << what;
        EXPECT_EQ(l.height, c.h) << what;
        EXPECT_EQ(l.prescale_x, c.kx) << what;
        EXPECT_EQ(l.prescale_y, c.ky) << what;
        EXPECT_EQ(l.bilinear, c.bilinear) << what;
    }
}

}  // namespace
