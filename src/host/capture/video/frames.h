// Pictures of the run turned into the fixed-size frames a video needs. A run
// changes frame size (720x400 text, 320x200 graphics, 360x400 40-column
// text), but a video stream keeps one.
#pragma once
#include <stdint.h>

#include <vector>

#include "host/picture/frame_render.h"
#include "host/picture/scaler.h"

namespace host::capture {

// The master's raster is the 80-column text mode's, the one most of the run is
// spent in. Other pictures are stretched onto it by repeating pixels, so every
// pixel of the master is a colour the VGA put out; 320-pixel lines need 2 1/4
// columns per pixel, so their columns are 2 or 3 wide. Bytes R, G, B, 255.
constexpr int master_width = 720, master_height = 400;
void master_frame(const picture::RgbPicture& picture, std::vector<uint8_t>& rgba);

// The shared video: 4:3 at 1440x1080, scaled sharply by the live window's
// own scaler (whole-number blow-up by repeating pixels, then bilinear to the
// final size), which keeps every text stroke crisp and even; then planar YUV
// 4:2:0 in BT.709 TV range, which H.264 players expect at HD sizes.
constexpr int shared_width = 1440, shared_height = 1080;
class SharedFrameMaker {
public:
    // Redraws and converts only what differs from the picture before, as a
    // fade changes a few lines of the screen. The frame stays valid until
    // the next call.
    const std::vector<uint8_t>& make(const picture::RgbPicture& picture);

private:
    void convert(const picture::PixelRect& area);
    picture::PictureScaler scaler_;
    picture::RgbPicture previous_;
    std::vector<uint32_t> canvas_ = std::vector<uint32_t>(static_cast<size_t>(shared_width) * shared_height, 0);
    std::vector<uint8_t> yuv_;
};

}  // namespace host::capture
