#include "host/window/window_size.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::AspectChoice;
using host::ScalingChoice;

TEST(WindowSize, OpensAtASizeTheDesktopHoldsAndIntegerFactorsFill) {
    struct Case {
        int usable_w, usable_h;
        AspectChoice aspect;
        ScalingChoice scaling;
        int width, height;
    } cases[] = {
        // Sharp: the 4:3 text screen twice, one and a half times or once its size.
        {1600, 1200, AspectChoice::four_by_three, ScalingChoice::sharp, 1440, 1080},
        {1920, 1080, AspectChoice::four_by_three, ScalingChoice::sharp, 1080, 810},
        {800, 600, AspectChoice::four_by_three, ScalingChoice::sharp, 720, 540},
        {1920, 1080, AspectChoice::square, ScalingChoice::sharp, 1440, 800},
        {0, 0, AspectChoice::four_by_three, ScalingChoice::sharp, 1440, 1080},
        // Integer: 720 x 400 times whole factors across and down, the shape
        // nearest 4:3 that 90 % of the desktop holds; 1080 lines allow only
        // the square-pixel 2 x 2, 1440 lines 2 across and 3 down, 2160
        // lines 3 across and 4 down (1.2 % wider than 4:3).
        {1920, 1080, AspectChoice::four_by_three, ScalingChoice::integer, 1440, 800},
        {2560, 1440, AspectChoice::four_by_three, ScalingChoice::integer, 1440, 1200},
        {3840, 2160, AspectChoice::four_by_three, ScalingChoice::integer, 2160, 1600},
        {1280, 1024, AspectChoice::four_by_three, ScalingChoice::integer, 720, 400},
        {3840, 2160, AspectChoice::square, ScalingChoice::integer, 2880, 1600},
        {0, 0, AspectChoice::four_by_three, ScalingChoice::integer, 1440, 800},
        // Smaller than the text screen: once its size all the same.
        {640, 480, AspectChoice::four_by_three, ScalingChoice::integer, 720, 400},
    };
    for (const Case& c : cases) {
        host::window::WindowSize size = host::window::opening_size(c.usable_w, c.usable_h, c.aspect, c.scaling);
        std::string what = std::to_string(c.usable_w) + "x" + std::to_string(c.usable_h) +
                           (c.scaling == ScalingChoice::integer ? " integer" : " sharp") +
                           (c.aspect == AspectChoice::square ? " square" : " 4:3");
        EXPECT_EQ(size.width, c.width) << what;
        EXPECT_EQ(size.height, c.height) << what;
    }
}

}  // namespace
