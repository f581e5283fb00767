#include "vpc/machine.h"

namespace vpc {

namespace {

// The VGA BIOS default table: 16 CGA colours, a 16-step grey ramp, then
// nine 24-hue rings (three intensities, three saturations each) and eight
// black entries.
std::array<Rgb, 256> make_vga_default_palette() {
    std::array<Rgb, 256> p{};
    const std::array<Rgb, 16>& cga = text_palette();
    for (int i = 0; i < 16; ++i) p[i] = cga[i];
    const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) p[16 + i] = {greys[i], greys[i], greys[i]};
    // Each ring walks blue -> magenta -> red -> yellow -> green -> cyan -> blue
    // over five levels from `low` to `high`.
    // clang-format off
    const uint8_t rings[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    // clang-format on
    int index = 32;
    for (const auto& level : rings) {
        uint8_t lo = level[0], hi = level[4];
        for (int step = 0; step < 24; ++step) {
            int phase = step / 4, k = step % 4;
            uint8_t up = level[k], down = level[4 - k];
            Rgb c{};
            switch (phase) {
            case 0: c = {up, lo, hi}; break;     // red rises
            case 1: c = {hi, lo, down}; break;   // blue falls
            case 2: c = {hi, up, lo}; break;     // green rises
            case 3: c = {down, hi, lo}; break;   // red falls
            case 4: c = {lo, hi, up}; break;     // blue rises
            default: c = {lo, down, hi}; break;  // green falls
            }
            p[index++] = c;
        }
    }
    return p;  // 248..255 stay black
}

}  // namespace

const std::array<Rgb, 16>& text_palette() {
    // clang-format off
    static const std::array<Rgb, 16> colours = {{
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
        {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
    }};
    // clang-format on
    return colours;
}

const std::array<Rgb, 256>& vga_default_palette() {
    static const std::array<Rgb, 256> palette = make_vga_default_palette();
    return palette;
}

}  // namespace vpc
