// The page's stage: the picture blown up by whole factors into the canvas's
// pixels, which the browser then smooths to the 4:3 rectangle on screen.
// Together that is the window's sharp scaling, and the canvas holds exactly
// what dl07-capture --scale N writes when both factors are N.
#pragma once
#include <stdint.h>

#include <vector>

#include "host/picture/frame_render.h"
#include "host/picture/scaler.h"

namespace host::web {

struct StageRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class Stage {
public:
    // The stage's size in device pixels.
    void resize(int width, int height);
    // Draws `picture`, only where it differs from the one drawn before;
    // returns the canvas rectangle that changed (all of it when the canvas
    // changed size).
    picture::PixelRect show(const picture::RgbPicture& picture);

    int canvas_width() const { return canvas_width_; }
    int canvas_height() const { return canvas_height_; }
    // RGBA bytes, row-major, as a canvas's ImageData holds them.
    const uint32_t* canvas_pixels() const { return canvas_.data(); }
    // Where the picture goes on the stage, 4:3, in device pixels.
    StageRect shown_rect() const { return shown_; }

private:
    int stage_width_ = 1, stage_height_ = 1;
    int canvas_width_ = 0, canvas_height_ = 0;
    StageRect shown_;
    int factor_x_ = 1, factor_y_ = 1;
    picture::RgbPicture drawn_;
    bool redraw_ = true;
    std::vector<uint32_t> canvas_;
};

}  // namespace host::web
