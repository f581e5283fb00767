// What a VGA monitor shows at one vertical retrace, as RGB pixels. Free of any
// window system, so the live window and the capture writers share it.
#pragma once
#include <stdint.h>

#include <array>
#include <vector>

#include "vpc/machine.h"

namespace host::picture {

// The display state a monitor samples at a retrace.
struct ScreenSnapshot {
    bool text_mode = true;
    uint8_t columns = 80;
    std::array<uint16_t, 80 * 25> cells{};  // character | attribute << 8, row-major with `columns` per row
    uint16_t cursor_shape = 0x0607;
    int cursor_row = 0, cursor_column = 0;
    std::vector<uint8_t> framebuffer;  // mode 13: 320 x 200 palette indexes
    std::array<vpc::Rgb, 256> dac{};   // mode 13: 6-bit intensities
    uint64_t frame = 0;                // retrace count; drives blinking
};

ScreenSnapshot take_snapshot(const vpc::Machine& machine);

// Whether the two states give the same picture: a monitor sampling the
// second one would show nothing new.
bool same_picture(const ScreenSnapshot& a, const ScreenSnapshot& b);

// 0x00RRGGBB pixels, row-major.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// Text modes: 9 x 16 cells (720 x 400 for 80 columns, 360 x 400 for 40);
// mode 13: 320 x 200.
void render_picture(const ScreenSnapshot& screen, RgbPicture& picture);

// A 6-bit DAC intensity on an 8-bit scale.
constexpr uint8_t dac_to_8bit(uint8_t v) { return static_cast<uint8_t>((v * 255u + 31u) / 63u); }
constexpr uint32_t rgb_of(vpc::Rgb c) {
    return static_cast<uint32_t>(dac_to_8bit(c.red)) << 16 | static_cast<uint32_t>(dac_to_8bit(c.green)) << 8 |
           dac_to_8bit(c.blue);
}

// The VGA blinks attributes with bit 7 at a 32-frame period and the cursor at
// a 16-frame period, both half on, half off.
constexpr bool blink_phase_on(uint64_t frame) { return (frame / 16) % 2 == 0; }
constexpr bool cursor_phase_on(uint64_t frame) { return (frame / 8) % 2 == 0; }

// Row `row` of the 9-pixel-wide cell of `code`, bit 8 = leftmost. The 9th
// column follows the VGA's line-graphics rule: codes 0xC0-0xDF repeat their
// 8th column so box lines join; every other code leaves it blank.
uint16_t text_glyph_row(uint8_t code, int row);

}  // namespace host::picture
