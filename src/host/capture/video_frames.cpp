#include "host/capture/video_frames.h"

#include <algorithm>
#include <cmath>

#include "host/window_layout.h"

namespace capture {

void master_frame(const host::RgbPicture& picture, std::vector<uint8_t>& rgb) {
    rgb.resize(static_cast<size_t>(master_width) * master_height * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < master_height; ++y) {
        int source_y = y * picture.height / master_height;
        const uint32_t* line = &picture.pixels[static_cast<size_t>(source_y) * static_cast<size_t>(picture.width)];
        for (int x = 0; x < master_width; ++x) {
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
        double u = (i + 0.5) * blown_up / out - 0.5;
        u = std::clamp(u, 0.0, static_cast<double>(blown_up - 1));
        int left = static_cast<int>(std::floor(u));
        int right = std::min(left + 1, blown_up - 1);
        int weight = static_cast<int>(std::lround((u - left) * 256));
        taps[static_cast<size_t>(i)] = {left / factor, right / factor, weight};
    }
    return taps;
}

}  // namespace

void SharpScaler::prepare(int picture_width, int picture_height) {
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
    for (const Tap& row : rows_) {
        const uint32_t* top = &picture.pixels[static_cast<size_t>(row.first) * static_cast<size_t>(picture.width)];
        const uint32_t* bottom = &picture.pixels[static_cast<size_t>(row.second) * static_cast<size_t>(picture.width)];
        for (const Tap& column : columns_) {
            uint32_t a = top[column.first], b = top[column.second];
            uint32_t c = bottom[column.first], d = bottom[column.second];
            if (a == b && a == c && a == d) {
                *out++ = static_cast<uint8_t>(a >> 16);
                *out++ = static_cast<uint8_t>(a >> 8);
                *out++ = static_cast<uint8_t>(a);
                continue;
            }
            for (int shift = 16; shift >= 0; shift -= 8) {
                int upper = channel(a, shift) * (256 - column.weight) + channel(b, shift) * column.weight;
                int lower = channel(c, shift) * (256 - column.weight) + channel(d, shift) * column.weight;
                *out++ = static_cast<uint8_t>((upper * (256 - row.weight) + lower * row.weight + 32768) >> 16);
            }
        }
    }
}

}  // namespace capture
