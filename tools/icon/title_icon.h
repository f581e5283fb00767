// The desktop icon: the title screen's logo as the run draws it, on a small
// black screen with rounded corners, at any square size.
#pragma once
#include <stdint.h>

#include <vector>

#include "host/picture/frame_render.h"

namespace tools::icon {

// The title screen as the tune starts, on a virtual PC whose clock reads
// 00:00:00.00 (the logo in light cyan, as in the README's pictures). False
// if the run never showed it.
bool draw_title_screen(host::picture::RgbPicture& title);

// Pixels a picture shows, as a rectangle of picture pixels.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

// The lit pixels of the logo: the text rows above the signature line.
Area logo_area(const host::picture::RgbPicture& title);

// Straight (not premultiplied) RGBA, 8 bits a channel, row-major.
struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // 4 bytes a pixel
    const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

// `area` of a text-mode picture, shown at 4:3 as a monitor does, averaged
// down in linear light into a size x size icon: a black rounded square
// with the area centred inside a margin, transparent outside the corners.
RgbaImage make_icon(const host::picture::RgbPicture& picture, const Area& area, int size);

}  // namespace tools::icon
