// A palette change on a 256-colour screen whose pixels stay as they were (a
// fade): only the pixels of the entries whose colour changed are new.
#pragma once
#include <stdint.h>

#include <array>
#include <vector>

#include "host/picture/frame_render.h"
#include "host/picture/scaler.h"

namespace host::picture {

class PaletteRepaint {
public:
    // Brings `shown`, the RGB picture of `before`, up to date with `after`
    // where the two differ only in their palettes; false for any other
    // change. `changed` gets the rectangles of pixels that changed.
    bool repaint(const ScreenSnapshot& before, const ScreenSnapshot& after, RgbPicture& shown,
                 std::vector<PixelRect>& changed);

private:
    // Lists the pixels of each palette entry in `framebuffer`.
    void index(const std::vector<uint8_t>& framebuffer);

    // The pixels of entry e are entry_pixels_[entry_start_[e]] up to
    // entry_pixels_[entry_start_[e + 1]], in the frame buffer indexed_.
    std::vector<uint8_t> indexed_;
    std::array<uint32_t, 257> entry_start_{};
    std::vector<uint32_t> entry_pixels_;
};

}  // namespace host::picture
