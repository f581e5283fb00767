#include "host/picture/scaler.h"

#include <algorithm>
#include <cmath>

#include "host/picture/changed_bands.h"

namespace host::picture {

namespace {

// Blends two 0x00RRGGBB pixels, red and blue in one go, green beside them.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight_b) {
    if (weight_b == 0 || a == b) return a;
    uint32_t weight_a = 256 - weight_b;
    // The weights sum to 256, so blue peaks at 0xFF * 256 = 0xFF00, below red's bits, and red ends
    // at bit 31: both fit one 32-bit sum without mixing.
    uint32_t red_blue = ((a & 0xFF00FF) * weight_a + (b & 0xFF00FF) * weight_b) >> 8;
    uint32_t green = ((a & 0x00FF00) * weight_a + (b & 0x00FF00) * weight_b) >> 8;
    return (red_blue & 0xFF00FF) | (green & 0x00FF00);
}

}  // namespace

PixelRect changed_area(const RgbPicture& before, const RgbPicture& after) {
    if (before.width != after.width || before.height != after.height || before.pixels.size() != after.pixels.size())
        return {0, 0, after.width, after.height};
    int top = after.height, bottom = -1, left = after.width, right = -1;
    for (int y = 0; y < after.height; ++y) {
        const uint32_t* a = &before.pixels[static_cast<size_t>(y) * static_cast<size_t>(after.width)];
        const uint32_t* b = &after.pixels[static_cast<size_t>(y) * static_cast<size_t>(after.width)];
        if (std::equal(a, a + after.width, b)) continue;
        top = std::min(top, y);
        bottom = y;
        // The row is known to differ, so both scans stop inside it without a bounds check.
        int x0 = 0;
        while (a[x0] == b[x0]) ++x0;
        int x1 = after.width - 1;
        while (a[x1] == b[x1]) --x1;
        left = std::min(left, x0);
        right = std::max(right, x1);
    }
    // No row differed: draw returns at once for this empty rectangle.
    if (bottom < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

void PictureScaler::Axis::build(int picture_size, int output_size, int prescale, bool bilinear) {
    first.assign(static_cast<size_t>(output_size), 0);
    second.assign(static_cast<size_t>(output_size), 0);
    weight.assign(static_cast<size_t>(output_size), 0);
    int prescaled = picture_size * prescale;
    for (int i = 0; i < output_size; ++i) {
        size_t at = static_cast<size_t>(i);
        if (!bilinear) {
            first[at] = second[at] = std::min(picture_size - 1,
                                              static_cast<int>((i + 0.5) * picture_size / output_size));
            continue;
        }
        // The bilinear step samples the prescaled picture at pixel centres,
        // clamped at the edges.
        double p = (i + 0.5) * prescaled / output_size - 0.5;
        double whole = std::floor(p);
        int a = std::clamp(static_cast<int>(whole), 0, prescaled - 1);
        int b = std::clamp(static_cast<int>(whole) + 1, 0, prescaled - 1);
        first[at] = a / prescale;
        second[at] = b / prescale;
        weight[at] = first[at] == second[at] ? 0 : static_cast<uint16_t>(std::lround((p - whole) * 256));
    }
}

// Relies on both tables never decreasing. Testing `second` at the start and `first` at the end
// takes in the seam pixels that read just one pixel of the range.
void PictureScaler::Axis::span(int from, int to, int& begin, int& end) const {
    int n = static_cast<int>(first.size());
    begin = 0;
    while (begin < n && second[static_cast<size_t>(begin)] < from) ++begin;
    end = begin;
    while (end < n && first[static_cast<size_t>(end)] < to) ++end;
}

bool PictureScaler::configure(int picture_width, int picture_height, const PictureLayout& layout) {
    if (configured_ && picture_width == picture_width_ && picture_height == picture_height_ && layout.x == layout_.x &&
        layout.y == layout_.y && layout.width == layout_.width && layout.height == layout_.height &&
        layout.prescale_x == layout_.prescale_x && layout.prescale_y == layout_.prescale_y &&
        layout.bilinear == layout_.bilinear)
        return false;
    picture_width_ = picture_width;
    picture_height_ = picture_height;
    layout_ = layout;
    columns_.build(picture_width, layout.width, layout.prescale_x, layout.bilinear);
    rows_.build(picture_height, layout.height, layout.prescale_y, layout.bilinear);
    configured_ = true;
    return true;
}

PixelRect PictureScaler::draw(const RgbPicture& picture, const PixelRect& source, uint32_t* out, int out_width) const {
    if (!configured_ || source.empty() || picture.width != picture_width_ || picture.height != picture_height_)
        return {};
    int x_begin, x_end, y_begin, y_end;
    columns_.span(source.x, source.x + source.width, x_begin, x_end);
    rows_.span(source.y, source.y + source.height, y_begin, y_end);
    // Each output row is one picture row scaled across, or a blend of two:
    // those are scaled once each and kept while the rows below need them.
    size_t width = static_cast<size_t>(x_end - x_begin);
    int slot_row[2] = {-1, -1};
    int last_used = 0;  // the other slot is the one to refill
    for (std::vector<uint32_t>& slot : across_) slot.resize(width);
    auto across = [&](int picture_row) -> const uint32_t* {
        for (int k = 0; k < 2; ++k)
            if (slot_row[k] == picture_row) return across_[static_cast<size_t>(last_used = k)].data();
        last_used = 1 - last_used;
        slot_row[last_used] = picture_row;
        uint32_t* scaled = across_[static_cast<size_t>(last_used)].data();
        const uint32_t* row = picture.pixels.data() +
                              static_cast<size_t>(picture_row) * static_cast<size_t>(picture.width);
        for (int x = x_begin; x < x_end; ++x) {
            size_t xi = static_cast<size_t>(x);
            scaled[xi - static_cast<size_t>(x_begin)] = blend(row[columns_.first[xi]], row[columns_.second[xi]],
                                                              columns_.weight[xi]);
        }
        return scaled;
    };
    for (int y = y_begin; y < y_end; ++y) {
        size_t yi = static_cast<size_t>(y);
        uint32_t* row = out + static_cast<size_t>(layout_.y + y) * static_cast<size_t>(out_width) + layout_.x + x_begin;
        const uint32_t* upper = across(rows_.first[yi]);
        uint32_t wy = rows_.weight[yi];
        if (wy == 0) {
            std::copy(upper, upper + width, row);
            continue;
        }
        // The row above stays in its slot: the other one takes this.
        const uint32_t* lower = across(rows_.second[yi]);
        for (size_t x = 0; x < width; ++x) row[x] = blend(upper[x], lower[x], wy);
    }
    return {layout_.x + x_begin, layout_.y + y_begin, x_end - x_begin, y_end - y_begin};
}

void PictureScaler::draw_whole(const RgbPicture& picture, uint32_t* out, int out_width, int out_height) const {
    // The output is black around the picture, and the picture mostly one
    // colour: that is filled in, and only the rows that differ from it are
    // scaled; where every pixel an output pixel blends is that colour, the
    // scaler would give that colour too.
    // Each pixel is written once: a fill the size of the output is most of a
    // frame's cost.
    uint32_t background = picture.pixels.empty() ? 0 : picture.pixels[0];
    int left = std::clamp(layout_.x, 0, out_width), right = std::clamp(layout_.x + layout_.width, left, out_width);
    int top = std::clamp(layout_.y, 0, out_height), bottom = std::clamp(layout_.y + layout_.height, top, out_height);
    size_t width = static_cast<size_t>(out_width);
    std::fill_n(out, static_cast<size_t>(top) * width, 0u);
    for (int y = top; y < bottom; ++y) {
        uint32_t* row = out + static_cast<size_t>(y) * width;
        std::fill(row, row + left, 0u);
        std::fill(row + left, row + right, background);
        std::fill(row + right, row + out_width, 0u);
    }
    std::fill_n(out + static_cast<size_t>(bottom) * width, static_cast<size_t>(out_height - bottom) * width, 0u);
    for (const PixelRect& band : bands_unlike(picture, background)) draw(picture, band, out, out_width);
}

}  // namespace host::picture
