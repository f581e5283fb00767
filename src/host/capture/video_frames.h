// Pictures of the run turned into the fixed-size RGB frames a video needs.
// A run changes frame size (720x400 text, 320x200 graphics, 360x400 40-column
// text), but a video stream keeps one.
#pragma once
#include <stdint.h>

#include <vector>

#include "host/picture/frame_render.h"

namespace capture {

// The master's raster is the 80-column text mode's, the one most of the run is
// spent in. Other pictures are stretched onto it by repeating pixels, so every
// pixel of the master is a colour the VGA put out; 320-pixel lines need 2 1/4
// columns per pixel, so their columns are 2 or 3 wide.
constexpr int master_width = 720, master_height = 400;
void master_frame(const host::RgbPicture& picture, std::vector<uint8_t>& rgb);

// The shared video: 4:3 at 1440x1080, scaled sharply as the live window does
// (whole-number blow-up by repeating pixels, then bilinear to the final size),
// which keeps every text stroke crisp and even.
constexpr int shared_width = 1440, shared_height = 1080;
class SharpScaler {
public:
    void scale(const host::RgbPicture& picture, std::vector<uint8_t>& rgb);
    // The same, then as planar YUV 4:2:0 in BT.709 TV range, which H.264
    // players expect at HD sizes. Converting here, once per changed picture,
    // spares ffmpeg converting every one of the mostly unchanged frames.
    void scale_to_yuv420(const host::RgbPicture& picture, std::vector<uint8_t>& yuv);

private:
    struct Tap {
        int first, second;  // source pixel index
        int weight;         // of the second, in 1/256
    };
    void prepare(int picture_width, int picture_height);
    int width_ = 0, height_ = 0;
    std::vector<Tap> columns_, rows_;
    std::vector<uint8_t> rgb_;
};

}  // namespace capture
