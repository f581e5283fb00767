// Stills as PNG files that come out byte for byte the same on every run: no
// time stamp, no text chunk, a palette in the order colours first appear.
#pragma once
#include <stdint.h>

#include <vector>

#include "host/picture/frame_render.h"
#include "host/settings.h"

namespace host::capture {

// The picture blown up `scale` times on each axis by repeating pixels. A
// picture of at most 256 colours is stored with a palette, any other as RGB.
// At 4:3 a pHYs chunk gives the pixels the shape that shows the whole
// picture at 4:3, as a monitor did; square leaves it out.
std::vector<uint8_t> encode_png(const picture::RgbPicture& picture, int scale, host::AspectChoice aspect);

}  // namespace host::capture
