#include "tools/icon/title_icon.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

host::picture::RgbPicture black_text_screen() {
    host::picture::RgbPicture picture;
    picture.width = 720;
    picture.height = 400;
    picture.pixels.assign(720 * 400, 0);
    return picture;
}

void fill(host::picture::RgbPicture& picture, const tools::icon::Area& area, uint32_t rgb) {
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) picture.pixels[static_cast<size_t>(y) * 720 + x] = rgb;
}

// The box of the icon's pixels brighter than half.
tools::icon::Area lit_box(const tools::icon::RgbaImage& image) {
    int left = image.width, right = -1, top = image.height, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y)[0] > 128) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return {left, top, right - left + 1, bottom - top + 1};
}

TEST(TitleIcon, LogoAreaIsTheLitPixelsAboveTheSignature) {
    host::picture::RgbPicture picture = black_text_screen();
    fill(picture, {100, 70, 360, 80}, 0xFFFFFF);
    fill(picture, {300, 352, 90, 16}, 0xFFFFFF);  // the signature line's row
    tools::icon::Area area = tools::icon::logo_area(picture);
    EXPECT_EQ(area.x, 100);
    EXPECT_EQ(area.y, 70);
    EXPECT_EQ(area.width, 360);
    EXPECT_EQ(area.height, 80);
}

// A picture pixel is shown narrower than tall on a 4:3 monitor (720 x 400
// into 4 x 3); the icon keeps that shape and centres it.
TEST(TitleIcon, AreaIsShownAtFourByThreeAndCentred) {
    host::picture::RgbPicture picture = black_text_screen();
    const tools::icon::Area area{100, 100, 360, 160};
    fill(picture, area, 0xFFFFFF);
    for (int size : {32, 64, 256}) {
        tools::icon::RgbaImage image = tools::icon::make_icon(picture, area, size);
        ASSERT_EQ(image.width, size);
        ASSERT_EQ(image.height, size);
        tools::icon::Area box = lit_box(image);
        double shown = (360.0 * (4.0 / 3.0) * 400 / 720) / 160;  // 1.67
        // Within the pixel an edge may fall on either side of.
        EXPECT_NEAR(box.height, box.width / shown, 1.5) << size;
        EXPECT_NEAR(box.x, size - (box.x + box.width), 1) << size;
        EXPECT_NEAR(box.y, size - (box.y + box.height), 1) << size;
        EXPECT_GE(box.width, size * 7 / 8 - 1) << "the area should fill the icon's width inside its margin";
    }
}

// Averaging in linear light keeps the brightness a fine pattern has from a
// distance: half the pixels lit is sRGB 188, not 128.
TEST(TitleIcon, FinePatternsAverageInLinearLight) {
    host::picture::RgbPicture picture = black_text_screen();
    const tools::icon::Area area{0, 0, 720, 400};
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 720; x += 2) picture.pixels[static_cast<size_t>(y) * 720 + x] = 0xFFFFFF;
    tools::icon::RgbaImage image = tools::icon::make_icon(picture, area, 64);
    // An icon pixel spans a fractional number of stripes, so the mean of a
    // block in the middle.
    double sum = 0;
    for (int y = 24; y < 40; ++y)
        for (int x = 24; x < 40; ++x) {
            sum += image.at(x, y)[1];
            EXPECT_EQ(image.at(x, y)[3], 255);
        }
    EXPECT_NEAR(sum / 256, 188, 3);
}

TEST(TitleIcon, TheRunsTitleScreenGivesTheLogoRows) {
    host::picture::RgbPicture title;
    ASSERT_TRUE(tools::icon::draw_title_screen(title));
    ASSERT_EQ(title.width, 720);
    tools::icon::Area logo = tools::icon::logo_area(title);
    // Text rows 5 to 20 (1-based), 16 pixels each, and no more than the
    // 56 columns of 9 pixels the logo rows are.
    EXPECT_GE(logo.y, 4 * 16);
    EXPECT_LE(logo.y + logo.height, 20 * 16);
    EXPECT_GT(logo.height, 12 * 16);
    EXPECT_LE(logo.width, 56 * 9);
    EXPECT_GT(logo.width, 48 * 9);
}

}  // namespace
