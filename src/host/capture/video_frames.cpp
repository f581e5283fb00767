/*
 * Scales a picture to packed RGB at either of two fixed sizes, and can turn the larger one into
 * planar YUV 4:2:0. The master path repeats or skips source pixels. The sharp path first works
 * out, per output column and row, which two source pixels to blend and how strongly, and keeps
 * those tables while the picture size stays the same. The YUV path runs the sharp path into a
 * member buffer and converts that, so every call redoes the whole frame.
 */
#include "host/capture/video_frames.h"

#include <algorithm>
#include <cmath>

#include "host/picture/layout.h"

namespace capture {

void master_frame(const host::RgbPicture& picture, std::vector<uint8_t>& rgb) {
    rgb.resize(static_cast<size_t>(master_width) * master_height * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < master_height; ++y) {
        int source_y = y * picture.height / master_height;
        const uint32_t* line = &picture.pixels[static_cast<size_t>(source_y) * static_cast<size_t>(picture.width)];
        for (int x = 0; x < master_width; ++x) {
            // Integer division picks the source column: at 320 pixels wide, columns 3 and 4 both
            // give 1.
            uint32_t colour = line[x * picture.width / master_width];
            *out++ = static_cast<uint8_t>(colour >> 16);
            *out++ = static_cast<uint8_t>(colour >> 8);
            *out++ = static_cast<uint8_t>(colour);
        }
    }
}

namespace {

// Output pixel i of `out` pixels samples the blown-up line of `in * factor`
// pixels bilinearly, at pixel centres; integer weights keep every host alike.
template <typename Tap>
std::vector<Tap> taps_for(int in, int factor, int out) {
    std::vector<Tap> taps(static_cast<size_t>(out));
    int blown_up = in * factor;
    for (int i = 0; i < out; ++i) {
        // The halves line up pixel centres. For 320 pixels blown up by 4 to 1280 and an output of
        // 1440, i = 4 gives u = 3.5: blown-up pixels 3 and 4, weight 128, which are source pixels
        // 0 and 1.
        double u = (i + 0.5) * blown_up / out - 0.5;
        // At the edges the centre can fall outside the line (i = 0 above gives about -0.06), so it
        // is held to the first or last pixel.
        u = std::clamp(u, 0.0, static_cast<double>(blown_up - 1));
        int left = static_cast<int>(std::floor(u));
        int right = std::min(left + 1, blown_up - 1);
        int weight = static_cast<int>(std::lround((u - left) * 256));
        // Dividing by the factor leads back to the source pixel, so the blown-up line is never
        // stored. Where both taps land in one source pixel the colour stays pure, which keeps
        // edges sharp.
        taps[static_cast<size_t>(i)] = {left / factor, right / factor, weight};
    }
    return taps;
}

}  // namespace

void SharpScaler::prepare(int picture_width, int picture_height) {
    // The tables depend on the picture size alone, as the output size is fixed.
    if (picture_width == width_ && picture_height == height_) return;
    host::PictureLayout layout = host::layout_picture(picture_width, picture_height, shared_width, shared_height,
                                                      host::AspectChoice::four_by_three, host::ScalingChoice::sharp);
    columns_ = taps_for<Tap>(picture_width, layout.prescale_x, shared_width);
    rows_ = taps_for<Tap>(picture_height, layout.prescale_y, shared_height);
    width_ = picture_width;
    height_ = picture_height;
}

void SharpScaler::scale(const host::RgbPicture& picture, std::vector<uint8_t>& rgb) {
    prepare(picture.width, picture.height);
    rgb.resize(static_cast<size_t>(shared_width) * shared_height * 3);
    uint8_t* out = rgb.data();
    auto channel = [](uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); };
    // The tables have one entry per output row and column, so `out` fills the buffer exactly.
    for (const Tap& row : rows_) {
        const uint32_t* top = &picture.pixels[static_cast<size_t>(row.first) * static_cast<size_t>(picture.width)];
        const uint32_t* bottom = &picture.pixels[static_cast<size_t>(row.second) * static_cast<size_t>(picture.width)];
        for (const Tap& column : columns_) {
            uint32_t a = top[column.first], b = top[column.second];
            uint32_t c = bottom[column.first], d = bottom[column.second];
            // Only a shortcut: blending four equal colours gives the same bytes, since the weights
            // sum to 65536. It spares the arithmetic in flat areas.
            if (a == b && a == c && a == d) {
                *out++ = static_cast<uint8_t>(a >> 16);
                *out++ = static_cast<uint8_t>(a >> 8);
                *out++ = static_cast<uint8_t>(a);
                continue;
            }
            for (int shift = 16; shift >= 0; shift -= 8) {
                int upper = channel(a, shift) * (256 - column.weight) + channel(b, shift) * column.weight;
                // Each direction's weights sum to 256, hence the shift by 16 after both. Black on
                // the left and white on the right at weight 128 give 32640 in both lines, and 128
                // after rounding.
                int lower = channel(c, shift) * (256 - column.weight) + channel(d, shift) * column.weight;
                *out++ = static_cast<uint8_t>((upper * (256 - row.weight) + lower * row.weight + 32768) >> 16);
            }
        }
    }
}

namespace {

// BT.709 luma weights; the 8-bit TV range puts luma in 16..235 and chroma in
// 16..240. Coefficients are in 1/65536.
constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
constexpr double luma_span = 219.0 / 255, chroma_span = 224.0 / 255;
constexpr int fixed(double v) { return static_cast<int>(v * 65536 + (v < 0 ? -0.5 : 0.5)); }
constexpr int y_r = fixed(kr * luma_span), y_g = fixed(kg * luma_span), y_b = fixed(kb * luma_span);
// Grey has to come out neutral: the three Cb weights sum to -1 and the Cr weights to 0, so equal
// channels give 128 after the offset. Pure blue gives Cb 240, the top of the range.
constexpr int cb_r = fixed(-kr / (2 * (1 - kb)) * chroma_span), cb_g = fixed(-kg / (2 * (1 - kb)) * chroma_span),
              cb_b = fixed(0.5 * chroma_span);
constexpr int cr_r = fixed(0.5 * chroma_span), cr_g = fixed(-kg / (2 * (1 - kr)) * chroma_span),
              cr_b = fixed(-kb / (2 * (1 - kr)) * chroma_span);

uint8_t to_byte(int fixed_value, int offset) {
    return static_cast<uint8_t>(std::clamp((fixed_value + 32768) / 65536 + offset, 0, 255));
}

}  // namespace

void SharpScaler::scale_to_yuv420(const host::RgbPicture& picture, std::vector<uint8_t>& yuv) {
    scale(picture, rgb_);
    const size_t pixels = static_cast<size_t>(shared_width) * shared_height;
    // One byte of luma per pixel and a quarter each of Cb and Cr: 1555200 + 777600 = 2332800
    // bytes.
    yuv.resize(pixels + pixels / 2);
    uint8_t* luma = yuv.data();
    uint8_t* cb = luma + pixels;
    uint8_t* cr = cb + pixels / 4;
    const uint8_t* in = rgb_.data();
    for (size_t i = 0; i < pixels; ++i, in += 3) luma[i] = to_byte(y_r * in[0] + y_g * in[1] + y_b * in[2], 16);
    // Each chroma sample is the mean of its 2 x 2 block.
    const size_t stride = static_cast<size_t>(shared_width) * 3;
    for (int y = 0; y < shared_height / 2; ++y) {
        for (int x = 0; x < shared_width / 2; ++x) {
            const uint8_t* p = rgb_.data() + static_cast<size_t>(2 * y) * stride + static_cast<size_t>(2 * x) * 3;
            // Offset 3 is the pixel to the right and `stride` the line below. Both output
            // dimensions are even, so the block never passes the edge.
            int r = p[0] + p[3] + p[stride] + p[stride + 3];
            int g = p[1] + p[4] + p[stride + 1] + p[stride + 4];
            int b = p[2] + p[5] + p[stride + 2] + p[stride + 5];
            size_t at = static_cast<size_t>(y) * (shared_width / 2) + static_cast<size_t>(x);
            cb[at] = to_byte((cb_r * r + cb_g * g + cb_b * b) / 4, 128);
            cr[at] = to_byte((cr_r * r + cr_g * g + cr_b * b) / 4, 128);
        }
    }
}

}  // namespace capture
