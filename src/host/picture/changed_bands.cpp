/*
 * Trims equal pixels from both ends of each row to find its changed span, and passes the spans to
 * a BandBuilder, which merges neighbouring changed rows into one rectangle. An unchanged row
 * closes the open band, so it has to be passed in too, and finish() must come last to deliver a
 * band that reaches the bottom row.
 */
#include "host/picture/changed_bands.h"

#include <algorithm>

namespace host::picture {

void BandBuilder::row(int y, int left, int right) {
    if (right < left) {
        if (!band_.empty()) bands_.push_back(band_);
        band_ = {};
        return;
    }
    if (band_.empty()) {
        band_ = {left, y, right - left + 1, 1};
        return;
    }
    // Both edges are inclusive, and the old right edge is needed before x moves: a band over
    // columns 10 to 14 joined by a row 8 to 12 gets x 8 and width 7.
    int band_right = std::max(band_.x + band_.width - 1, right);
    band_.x = std::min(band_.x, left);
    band_.width = band_right - band_.x + 1;
    band_.height = y - band_.y + 1;
}

std::vector<PixelRect> BandBuilder::finish() {
    if (!band_.empty()) bands_.push_back(band_);
    band_ = {};
    return std::move(bands_);
}

std::vector<PixelRect> changed_bands(const RgbPicture& before, const RgbPicture& after) {
    if (before.width != after.width || before.height != after.height || before.pixels.size() != after.pixels.size())
        return {{0, 0, after.width, after.height}};
    BandBuilder bands;
    for (int y = 0; y < after.height; ++y) {
        const uint32_t* a = &before.pixels[static_cast<size_t>(y) * static_cast<size_t>(after.width)];
        const uint32_t* b = &after.pixels[static_cast<size_t>(y) * static_cast<size_t>(after.width)];
        int left = 0, right = after.width - 1;
        while (left < after.width && a[left] == b[left]) ++left;
        while (right >= left && a[right] == b[right]) --right;
        // In a row without changes `left` runs up to the width and `right` stays at width - 1,
        // which row() takes as unchanged.
        bands.row(y, left, right);
    }
    return bands.finish();
}

std::vector<PixelRect> bands_unlike(const RgbPicture& picture, uint32_t colour) {
    BandBuilder bands;
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* row = &picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width)];
        int left = 0, right = picture.width - 1;
        while (left < picture.width && row[left] == colour) ++left;
        while (right >= left && row[right] == colour) --right;
        bands.row(y, left, right);
    }
    return bands.finish();
}

}  // namespace host::picture
