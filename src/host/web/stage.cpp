#include "host/web/stage.h"

#include <algorithm>

#include "host/picture/layout.h"

namespace web {

namespace {

// 0x00RRGGBB to the bytes R, G, B, 255 of a little-endian word.
inline uint32_t canvas_pixel(uint32_t rgb) {
    return 0xFF000000u | (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu);
}

}  // namespace

void Stage::resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == stage_width_ && height == stage_height_) return;
    stage_width_ = width;
    stage_height_ = height;
    redraw_ = true;
}

host::PixelRect Stage::show(const host::RgbPicture& picture) {
    host::PictureLayout fit = host::layout_picture(picture.width, picture.height, stage_width_, stage_height_,
                                                   host::AspectChoice::four_by_three, host::ScalingChoice::sharp);
    shown_ = {fit.x, fit.y, fit.width, fit.height};
    // The whole-number step only; the browser's smoothing does the rest.
    host::PictureLayout blow_up;
    blow_up.width = picture.width * fit.prescale_x;
    blow_up.height = picture.height * fit.prescale_y;
    blow_up.prescale_x = fit.prescale_x;
    blow_up.prescale_y = fit.prescale_y;
    if (scaler_.configure(picture.width, picture.height, blow_up)) redraw_ = true;
    if (blow_up.width != canvas_width_ || blow_up.height != canvas_height_) {
        canvas_width_ = blow_up.width;
        canvas_height_ = blow_up.height;
        canvas_.assign(static_cast<size_t>(canvas_width_) * static_cast<size_t>(canvas_height_), 0);
        redraw_ = true;
    }
    host::PixelRect source = redraw_ ? host::PixelRect{0, 0, picture.width, picture.height}
                                     : host::changed_area(drawn_, picture);
    drawn_ = picture;
    redraw_ = false;
    if (source.empty()) return {};
    host::PixelRect drawn = scaler_.draw(picture, source, canvas_.data(), canvas_width_);
    for (int y = drawn.y; y < drawn.y + drawn.height; ++y) {
        uint32_t* row = &canvas_[static_cast<size_t>(y) * static_cast<size_t>(canvas_width_)];
        for (int x = drawn.x; x < drawn.x + drawn.width; ++x) row[x] = canvas_pixel(row[x]);
    }
    return drawn;
}

}  // namespace web
