/*
 * Enlarges a picture by whole factors into a canvas kept between calls, rewriting only the part
 * that changed. resize records the stage's size; show fits the picture to it, adjusts factors and
 * canvas, and compares the picture with the last one drawn. Either can set redraw_, which makes
 * show draw the whole picture and is then cleared.
 */
#include "host/web/stage.h"

#include <algorithm>

#include "host/picture/layout.h"

namespace host::web {

namespace {

// 0x00RRGGBB to the bytes R, G, B, 255 of a little-endian word.
inline uint32_t canvas_pixel(uint32_t rgb) {
    // Red and blue trade places: 0x00112233 becomes 0xFF332211, which lies in memory as 11 22 33
    // FF.
    return 0xFF000000u | (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu);
}

}  // namespace

void Stage::resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // An unchanged size must not cost a full redraw.
    if (width == stage_width_ && height == stage_height_) return;
    stage_width_ = width;
    stage_height_ = height;
    redraw_ = true;
}

picture::PixelRect Stage::show(const picture::RgbPicture& picture) {
    picture::PictureLayout fit = picture::sharp_layout(picture.width, picture.height, stage_width_, stage_height_,
                                                       host::AspectChoice::four_by_three);
    shown_ = {fit.x, fit.y, fit.width, fit.height};
    // The whole-number step only; the browser's smoothing does the rest.
    int width = picture.width * fit.prescale_x, height = picture.height * fit.prescale_y;
    // The canvas size alone would not tell: 320 pixels by 4 and 640 by 2 both make 1280, yet the
    // old blocks no longer line up.
    if (fit.prescale_x != factor_x_ || fit.prescale_y != factor_y_) redraw_ = true;
    factor_x_ = fit.prescale_x;
    factor_y_ = fit.prescale_y;
    if (width != canvas_width_ || height != canvas_height_) {
        canvas_width_ = width;
        canvas_height_ = height;
        canvas_.assign(static_cast<size_t>(canvas_width_) * static_cast<size_t>(canvas_height_), 0);
        redraw_ = true;
    }
    // With factors and canvas size unchanged, the picture has the same dimensions as drawn_, so
    // the two can be compared pixel for pixel.
    picture::PixelRect source = redraw_ ? picture::PixelRect{0, 0, picture.width, picture.height}
                                        : picture::changed_area(drawn_, picture);
    drawn_ = picture;
    redraw_ = false;
    if (source.empty()) return {};
    // A palette fade puts a new picture up every frame: each picture pixel
    // is converted once and its block filled by copying.
    const size_t stride = static_cast<size_t>(canvas_width_);
    const size_t row_width = static_cast<size_t>(source.width * factor_x_);
    for (int y = source.y; y < source.y + source.height; ++y) {
        const uint32_t* in = &picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                                             static_cast<size_t>(source.x)];
        uint32_t* first_row =
            &canvas_[static_cast<size_t>(y * factor_y_) * stride + static_cast<size_t>(source.x * factor_x_)];
        uint32_t* out = first_row;
        // fill_n returns the position after its block, where the next pixel's block starts.
        for (int x = 0; x < source.width; ++x) out = std::fill_n(out, factor_x_, canvas_pixel(in[x]));
        // Starts at 1 because the first row is already in place; a factor of 1 copies nothing.
        for (int copy = 1; copy < factor_y_; ++copy)
            std::copy_n(first_row, row_width, first_row + static_cast<size_t>(copy) * stride);
    }
    // From picture to canvas pixels: x 10 and width 5 at factor 3 give 30 and 15.
    return {source.x * factor_x_, source.y * factor_y_, source.width * factor_x_, source.height * factor_y_};
}

}  // namespace host::web
