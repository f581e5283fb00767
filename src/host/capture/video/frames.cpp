/*
 * Turns a picture of whatever size into the two fixed-size frames the videos take. The master copy
 * only picks source pixels by index and keeps nothing between calls. The shared copy goes through
 * a canvas kept from call to call: the changed part of the picture is scaled onto it, and just the
 * canvas area that the scaler reports is converted to YUV. Its calls therefore build on one
 * another, and the pictures must come in the order they are shown.
 */
#include "host/capture/video/frames.h"

#include <algorithm>
#include <cstring>

#include "host/picture/layout.h"

namespace host::capture {

// Column x takes source pixel x * width / 720, rounded down. With 320 pixels to a line, columns 0
// to 2 show pixel 0, columns 3 and 4 pixel 1, columns 5 and 6 pixel 2.
void master_frame(const picture::RgbPicture& picture, std::vector<uint8_t>& rgba) {
    rgba.resize(static_cast<size_t>(master_width) * master_height * 4);
    int columns[master_width];
    for (int x = 0; x < master_width; ++x) columns[x] = x * picture.width / master_width;
    const size_t line_bytes = static_cast<size_t>(master_width) * 4;
    int previous_source_y = -1;
    for (int y = 0; y < master_height; ++y) {
        uint8_t* out = rgba.data() + static_cast<size_t>(y) * line_bytes;
        int source_y = y * picture.height / master_height;
        // A doubled line is the one above it again.
        if (source_y == previous_source_y) {
            std::memcpy(out, out - line_bytes, line_bytes);
            continue;
        }
        previous_source_y = source_y;
        const uint32_t* line = &picture.pixels[static_cast<size_t>(source_y) * static_cast<size_t>(picture.width)];
        for (int x = 0; x < master_width; ++x, out += 4) {
            uint32_t colour = line[columns[x]];
            out[0] = static_cast<uint8_t>(colour >> 16);
            out[1] = static_cast<uint8_t>(colour >> 8);
            out[2] = static_cast<uint8_t>(colour);
            out[3] = 0xFF;
        }
    }
}

namespace {

// BT.709 luma weights; the 8-bit TV range puts luma in 16..235 and chroma in
// 16..240. Coefficients are in 1/65536.
constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
constexpr double luma_span = 219.0 / 255, chroma_span = 224.0 / 255;
// The cast cuts toward zero, so half a unit is added away from zero first, to round negative
// weights like positive ones.
constexpr int fixed(double v) { return static_cast<int>(v * 65536 + (v < 0 ? -0.5 : 0.5)); }
// These add up to 56284, so white gives 56284 * 255 / 65536 = 219, and with the offset of 16 the
// top of the luma range, 235.
constexpr int y_r = fixed(kr * luma_span), y_g = fixed(kg * luma_span), y_b = fixed(kb * luma_span);
// The three weights of each chroma channel cancel out for equal red, green and blue, which leaves
// any grey at the offset, 128.
constexpr int cb_r = fixed(-kr / (2 * (1 - kb)) * chroma_span), cb_g = fixed(-kg / (2 * (1 - kb)) * chroma_span),
              cb_b = fixed(0.5 * chroma_span);
constexpr int cr_r = fixed(0.5 * chroma_span), cr_g = fixed(-kg / (2 * (1 - kr)) * chroma_span),
              cr_b = fixed(-kb / (2 * (1 - kr)) * chroma_span);

uint8_t to_byte(int fixed_value, int offset) {
    return static_cast<uint8_t>(std::clamp((fixed_value + 32768) / 65536 + offset, 0, 255));
}

inline int red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int blue(uint32_t c) { return static_cast<int>(c & 0xFF); }

}  // namespace

const std::vector<uint8_t>& SharedFrameMaker::make(const picture::RgbPicture& picture) {
    picture::PictureLayout layout = picture::layout_picture(picture.width, picture.height, shared_width, shared_height,
                                                            host::AspectChoice::four_by_three,
                                                            host::ScalingChoice::sharp);
    bool new_geometry = scaler_.configure(picture.width, picture.height, layout);
    // Without an earlier frame there is nothing to compare with, so the whole picture counts as
    // changed.
    picture::PixelRect source = new_geometry || yuv_.empty() ? picture::PixelRect{0, 0, picture.width, picture.height}
                                                             : picture::changed_area(previous_, picture);
    if (new_geometry) std::fill(canvas_.begin(), canvas_.end(), 0);
    // Fresh zero bytes are not black in YUV. Converting the still blank canvas once gives 16 and
    // 128, also where the picture will not reach.
    if (yuv_.empty()) {
        yuv_.resize(static_cast<size_t>(shared_width) * shared_height * 3 / 2);
        convert({0, 0, shared_width, shared_height});
    }
    convert(scaler_.draw(picture, source, canvas_.data(), shared_width));
    // Kept only after the comparison above, as the base for the next call.
    previous_ = picture;
    return yuv_;
}

void SharedFrameMaker::convert(const picture::PixelRect& area) {
    if (area.empty()) return;
    // Whole 2 x 2 chroma blocks.
    int x0 = area.x & ~1, y0 = area.y & ~1;
    // The end is rounded up to even and the start down: an area from x = 3, 4 wide, becomes
    // columns 2 to 7.
    int x1 = std::min(shared_width, (area.x + area.width + 1) & ~1);
    int y1 = std::min(shared_height, (area.y + area.height + 1) & ~1);
    const size_t pixels = static_cast<size_t>(shared_width) * shared_height;
    uint8_t* luma = yuv_.data();
    uint8_t* cb = luma + pixels;
    // The chroma planes follow the luma plane, each a quarter of its size.
    uint8_t* cr = cb + pixels / 4;
    for (int y = y0; y < y1; ++y) {
        const uint32_t* in = &canvas_[static_cast<size_t>(y) * shared_width];
        uint8_t* out = luma + static_cast<size_t>(y) * shared_width;
        for (int x = x0; x < x1; ++x) out[x] = to_byte(y_r * red(in[x]) + y_g * green(in[x]) + y_b * blue(in[x]), 16);
    }
    // Each chroma sample is the mean of its 2 x 2 block.
    for (int y = y0 / 2; y < y1 / 2; ++y) {
        const uint32_t* top = &canvas_[static_cast<size_t>(2 * y) * shared_width];
        const uint32_t* bottom = top + shared_width;
        for (int x = x0 / 2; x < x1 / 2; ++x) {
            uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], d = bottom[2 * x + 1];
            int r = red(a) + red(b) + red(c) + red(d);
            int g = green(a) + green(b) + green(c) + green(d);
            int bl = blue(a) + blue(b) + blue(c) + blue(d);
            size_t at = static_cast<size_t>(y) * (shared_width / 2) + static_cast<size_t>(x);
            // The sums hold four pixels, so the division by 4 comes after the weighting, where it
            // loses less than a mean taken first.
            cb[at] = to_byte((cb_r * r + cb_g * g + cb_b * bl) / 4, 128);
            cr[at] = to_byte((cr_r * r + cr_g * g + cr_b * bl) / 4, 128);
        }
    }
}

}  // namespace host::capture
