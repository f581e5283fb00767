// What a front end that draws pixels shows: the RGB picture of the last
// screen shown, brought up to date with each next one, with the rectangles
// whose pixels changed. A fade's step repaints only the pixels of the
// palette entries it changed; any other change is found by comparing the
// pictures, row by row, so that a front end redraws only those.
#pragma once
#include <vector>

#include "host/picture/frame_render.h"
#include "host/picture/palette_repaint.h"
#include "host/picture/scaler.h"

namespace host::picture {

class ShownPicture {
public:
    // Shows `screen` next. `changed` gets the rectangles of the picture
    // whose pixels changed: the whole picture for the first screen and at a
    // change of size, none where the pixels are the same.
    void show(ScreenSnapshot screen, std::vector<PixelRect>& changed);

    // Whether a screen has been shown.
    bool any() const { return any_; }
    // The pixels shown, and the screen they show: valid once any().
    const RgbPicture& picture() const { return picture_; }
    const ScreenSnapshot& screen() const { return screen_; }

private:
    ScreenSnapshot screen_;
    bool any_ = false;
    RgbPicture picture_, rendered_;  // rendered_: scratch for the next picture, to compare
    PaletteRepaint palette_repaint_;
};

}  // namespace host::picture
