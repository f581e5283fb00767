// Where two pictures differ, as bands of neighbouring changed rows, each as
// wide as its changes. A fade's changes lie on a few lines of text: bands
// around them redraw far fewer window pixels than one rectangle around all.
#pragma once
#include <stdint.h>

#include <vector>

#include "host/picture/frame_render.h"
#include "host/picture/scaler.h"

namespace host::picture {

class BandBuilder {
public:
    // Row `y` changed from column `left` to `right`; right < left: it did
    // not change. Rows come in order.
    void row(int y, int left, int right);
    // The bands, once every row is in.
    std::vector<PixelRect> finish();

private:
    std::vector<PixelRect> bands_;
    PixelRect band_;
};

// The rows of `after` that differ from `before`; the whole picture when the
// sizes differ.
std::vector<PixelRect> changed_bands(const RgbPicture& before, const RgbPicture& after);
// The rows of `picture` that hold a pixel other than `colour`.
std::vector<PixelRect> bands_unlike(const RgbPicture& picture, uint32_t colour);

}  // namespace host::picture
