#include "host/terminal/colour.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace host::terminal {

namespace {

enum Kind : uint32_t { kind_rgb = 1, kind_palette256 = 2, kind_basic16 = 3, kind_basic8 = 4, kind_shade = 5 };

constexpr TerminalColour pack(Kind kind, uint32_t value) { return kind << 24 | (value & 0xFFFFFF); }

// The six intensities of each axis of the palette's 6x6x6 cube.
constexpr uint8_t cube_levels[6] = {0, 95, 135, 175, 215, 255};

int squared_distance(int r1, int g1, int b1, int r2, int g2, int b2) {
    return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}

// A tie keeps the lower level: 115 lies 20 from both 95 and 135 and yields 95.
int nearest_cube_level(int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(cube_levels[i] - value) < std::abs(cube_levels[best] - value)) best = i;
    return best;
}

// SGR colour numbers run red-green-blue in bit order; CGA runs blue-green-red.
int ansi_of_text_colour(int index) { return (index & 8) | (index & 1) << 2 | (index & 2) | (index & 4) >> 2; }

}  // namespace

int nearest_palette256(uint8_t red, uint8_t green, uint8_t blue) {
    // The nearest cube colour is found axis by axis; the nearest grey of the
    // 24-step ramp (8, 18, ..., 238) from the mean; the closer of the two wins.
    int r = nearest_cube_level(red), g = nearest_cube_level(green), b = nearest_cube_level(blue);
    int cube_index = 16 + 36 * r + 6 * g + b;
    int cube_distance = squared_distance(red, green, blue, cube_levels[r], cube_levels[g], cube_levels[b]);
    int mean = (red + green + blue) / 3;
    // Rounds to the nearest ramp step, ties upward: a mean of 122 gives step 11 (grey 118), 123
    // gives step 12 (grey 128). Means from 243 up would pass the ramp's end, hence the cap.
    int step = mean < 8 ? 0 : (mean - 3) / 10;
    if (step > 23) step = 23;
    int grey = 8 + 10 * step;
    int grey_distance = squared_distance(red, green, blue, grey, grey, grey);
    // Equal distances go to the cube. For 128,128,128 the cube offers 135 at distance 147, while
    // grey 128 is exact, so the result is 244.
    return grey_distance < cube_distance ? 232 + step : cube_index;
}

int nearest_text_colour(vpc::Rgb colour) {
    const std::array<vpc::Rgb, 16>& palette = vpc::text_palette();
    int best = 0, best_distance = 1 << 30;
    // Both sides are 6-bit intensities, so colours must not be widened before this search; on a
    // tie the lower index stays.
    for (int i = 0; i < 16; ++i) {
        int d = squared_distance(colour.red, colour.green, colour.blue, palette[i].red, palette[i].green,
                                 palette[i].blue);
        if (d < best_distance) best = i, best_distance = d;
    }
    return best;
}

Shade shade_of(vpc::Rgb colour) {
    // A quarter of full intensity shows as good as black; the text mode's
    // dark colours (two thirds) and dark grey (one third) show plain, the
    // bright ones bold; the credits' red rises through all three.
    int brightest = std::max({colour.red, colour.green, colour.blue});
    return brightest < 16 ? Shade::none : brightest < 48 ? Shade::plain : Shade::bold;
}

TerminalColour shade_colour(Shade shade) { return pack(kind_shade, static_cast<uint32_t>(shade)); }

Shade shade_in(TerminalColour colour) {
    return colour >> 24 == kind_shade ? static_cast<Shade>(colour & 0xFF) : Shade::none;
}

ColourMapper::ColourMapper(ColourDepth depth) : depth_(depth) {
    for (int i = 0; i < 16; ++i) {
        switch (depth) {
        case ColourDepth::basic16: text_[i] = pack(kind_basic16, static_cast<uint32_t>(ansi_of_text_colour(i))); break;
        case ColourDepth::basic8: text_[i] = pack(kind_basic8, static_cast<uint32_t>(ansi_of_text_colour(i))); break;
        default: text_[i] = rgb(vpc::text_palette()[i]); break;
        }
    }
}

TerminalColour ColourMapper::rgb(vpc::Rgb colour) const {
    uint8_t r = eight_bit(colour.red), g = eight_bit(colour.green), b = eight_bit(colour.blue);
    switch (depth_) {
    case ColourDepth::truecolor: return pack(kind_rgb, uint32_t(r) << 16 | uint32_t(g) << 8 | b);
    case ColourDepth::palette256: return pack(kind_palette256, static_cast<uint32_t>(nearest_palette256(r, g, b)));
    case ColourDepth::none: return shade_colour(shade_of(colour));
    case ColourDepth::basic8:
        return pack(kind_basic8, static_cast<uint32_t>(ansi_of_text_colour(nearest_text_colour(colour))));
    case ColourDepth::basic16: break;
    }
    return pack(kind_basic16, static_cast<uint32_t>(ansi_of_text_colour(nearest_text_colour(colour))));
}

void ColourMapper::append_parameters(std::string& out, TerminalColour colour, bool background) {
    uint32_t value = colour & 0xFFFFFF;
    switch (colour >> 24) {
    case kind_rgb:
        out += background ? "48;2;" : "38;2;";
        out += std::to_string(value >> 16) + ';' + std::to_string(value >> 8 & 0xFF) + ';' +
               std::to_string(value & 0xFF);
        return;
    case kind_palette256:
        out += background ? "48;5;" : "38;5;";
        out += std::to_string(value);
        return;
    case kind_basic16:
        // Bright backgrounds (100-107) only appear where blinking is off.
        out += std::to_string((value & 8 ? (background ? 100 : 90) : (background ? 40 : 30)) + (value & 7));
        return;
    case kind_basic8:
        // Bold stands for the bright half, and only the foreground has it.
        if (!background) out += value & 8 ? "1;" : "22;";
        out += std::to_string((background ? 40 : 30) + (value & 7));
        return;
    default: return;
    }
}

}  // namespace host::terminal
