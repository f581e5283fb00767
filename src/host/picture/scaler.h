// Scales the VGA picture into the window's pixels, on the CPU and only where
// something changed: a palette fade touches a few hundred pixels a frame, so
// redrawing just those keeps a live run nearly idle, with or without a GPU.
//
// Sharp scaling is the picture blown up by whole factors with nearest-pixel
// sampling, then filtered bilinearly to the target size: pixel edges stay
// crisp and only the seams between them blend. Both steps are folded into
// one lookup per axis.
#pragma once
#include <stdint.h>

#include <array>
#include <vector>

#include "host/picture/frame_render.h"
#include "host/picture/layout.h"

namespace host::picture {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect&) const = default;
};

// The smallest rectangle holding every pixel that differs; the whole picture
// when the sizes differ.
PixelRect changed_area(const RgbPicture& before, const RgbPicture& after);

class PictureScaler {
public:
    // True if the geometry is new, so that everything must be drawn again.
    bool configure(int picture_width, int picture_height, const PictureLayout& layout);
    // Draws the output pixels that depend on `source` (a rectangle of the
    // picture) into `out`, a buffer of `out_width` pixels a row holding the
    // whole output; returns the output rectangle it drew.
    PixelRect draw(const RgbPicture& picture, const PixelRect& source, uint32_t* out, int out_width) const;
    // Draws all of `picture` into `out`, `out_width` x `out_height` pixels,
    // black around it: the same pixels as a black fill and a whole draw,
    // at a fraction of the cost, for a front end whose output was lost.
    void draw_whole(const RgbPicture& picture, uint32_t* out, int out_width, int out_height) const;

private:
    // For each output pixel along an axis: the two picture pixels it blends
    // and the weight of the second, 0 to 256.
    struct Axis {
        std::vector<int> first, second;
        std::vector<uint16_t> weight;
        void build(int picture_size, int output_size, int prescale, bool bilinear);
        // Output pixels that read picture pixels from `from` up to (not incl.) `to`.
        void span(int from, int to, int& begin, int& end) const;
    };
    Axis columns_, rows_;
    // Two picture rows scaled across, for the output rows that need them;
    // scratch, so a scaler draws for one thread at a time.
    mutable std::array<std::vector<uint32_t>, 2> across_;
    int picture_width_ = 0, picture_height_ = 0;
    PictureLayout layout_{};
    bool configured_ = false;
};

}  // namespace host::picture
