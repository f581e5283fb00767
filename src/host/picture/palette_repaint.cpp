/*
 * Recolours just the pixels whose palette entry changed between two mode 13 snapshots with equal
 * framebuffers, as in a fade. index() groups pixel positions by entry and is rerun only when the
 * framebuffer is not the one last indexed; repaint() walks the groups of the changed entries, then
 * gathers the touched pixels into rectangles. `shown` must already hold the picture of `before`,
 * because the other pixels are left as they are.
 */
#include "host/picture/palette_repaint.h"

#include <algorithm>

#include "host/picture/changed_bands.h"

namespace host::picture {

namespace {

constexpr int width = 320, height = 200;
// Within a band, more columns than this where nothing changed (the spaces
// between words) split it: the scaler then leaves their pixels alone.
constexpr int widest_gap_kept = 3;

}  // namespace

bool PaletteRepaint::repaint(const ScreenSnapshot& before, const ScreenSnapshot& after, RgbPicture& shown,
                             std::vector<PixelRect>& changed) {
    // On false neither `shown` nor `changed` has been touched, and the caller has to draw the
    // picture another way.
    if (before.text_mode || after.text_mode || shown.width != width || shown.height != height ||
        after.framebuffer.size() != shown.pixels.size() || after.framebuffer != before.framebuffer)
        return false;
    if (after.framebuffer != indexed_) index(after.framebuffer);
    std::vector<uint8_t> moved(static_cast<size_t>(width * height), 0);
    std::array<int, height> left, right;
    // These start values form an empty span, right < left, so a row that no pixel touches reaches
    // BandBuilder as unchanged.
    left.fill(width);
    right.fill(-1);
    for (size_t entry = 0; entry < 256; ++entry) {
        uint32_t colour = rgb_of(after.dac[entry]);
        if (colour == rgb_of(before.dac[entry])) continue;
        for (uint32_t k = entry_start_[entry]; k < entry_start_[entry + 1]; ++k) {
            uint32_t at = entry_pixels_[k];
            shown.pixels[at] = colour;
            moved[at] = 1;
            size_t y = at / width;
            int x = static_cast<int>(at % width);
            left[y] = std::min(left[y], x);
            right[y] = std::max(right[y], x);
        }
    }
    BandBuilder rows;
    for (size_t y = 0; y < height; ++y) rows.row(static_cast<int>(y), left[y], right[y]);
    for (const PixelRect& band : rows.finish()) {
        int run_start = -1, last_moved = -1;
        for (int x = band.x; x < band.x + band.width; ++x) {
            bool column_moved = false;
            for (int y = band.y; y < band.y + band.height && !column_moved; ++y)
                column_moved = moved[static_cast<size_t>(y * width + x)] != 0;
            if (!column_moved) continue;
            // With columns 10 to 12 moved, a next one at 16 leaves a gap of 3 and joins the run;
            // one at 17 leaves 4 and starts a new rectangle.
            if (run_start >= 0 && x - last_moved - 1 > widest_gap_kept) {
                changed.push_back({run_start, band.y, last_moved - run_start + 1, band.height});
                run_start = -1;
            }
            if (run_start < 0) run_start = x;
            last_moved = x;
        }
        if (run_start >= 0) changed.push_back({run_start, band.y, last_moved - run_start + 1, band.height});
    }
    return true;
}

void PaletteRepaint::index(const std::vector<uint8_t>& framebuffer) {
    indexed_ = framebuffer;
    entry_start_.fill(0);
    // A counting sort. Counts go one slot up so that the running sum turns them into starts, with
    // each entry's end at the next one's start: pixels 2, 0, 2 give starts 0, 1, 1, 3, and entry 2
    // owns slots 1 and 2.
    for (uint8_t entry : framebuffer) ++entry_start_[entry + 1u];
    for (size_t entry = 1; entry < entry_start_.size(); ++entry) entry_start_[entry] += entry_start_[entry - 1];
    entry_pixels_.resize(framebuffer.size());
    // The write positions advance in a copy, as repaint() needs the starts intact.
    std::array<uint32_t, 256> next{};
    std::copy(entry_start_.begin(), entry_start_.end() - 1, next.begin());
    for (size_t at = 0; at < framebuffer.size(); ++at)
        entry_pixels_[next[framebuffer[at]]++] = static_cast<uint32_t>(at);
}

}  // namespace host::picture
