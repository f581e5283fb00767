#include "host/terminal/glyphs.h"

#include "fonts/font8x8.h"
#include "host/picture/cp437.h"

namespace host::terminal {

namespace {

// Where glyphs share a pattern (the blanks, say), the first code in this
// order is the one shown: plain ASCII reads best, the control-code pictures
// least.
bool preferred_codes(int step, int& code) {
    if (step < 0x5F) return code = 0x20 + step, true;                // 0x20..0x7E
    if (step < 0x5F + 0x80) return code = 0x80 + step - 0x5F, true;  // 0x80..0xFF
    if (step < 0x5F + 0x80 + 0x21) {
        int k = step - 0x5F - 0x80;
        return code = k == 0x20 ? 0x7F : k, true;  // 0x00..0x1F, 0x7F
    }
    return false;
}

// Block elements by lit quadrants: bit 3 top-left, 2 top-right, 1 bottom-left, 0 bottom-right.
constexpr char32_t quadrant_glyphs[16] = {
    U'\u2591', U'\u2597', U'\u2596', U'\u2584', U'\u259D', U'\u2590', U'\u259E', U'\u259F',
    U'\u2598', U'\u259A', U'\u258C', U'\u2599', U'\u2580', U'\u259C', U'\u259B', U'\u2588',
};

int lit_pixels(CellPattern pattern, int top, int left) {
    int count = 0;
    for (int y = top; y < top + 4; ++y)
        for (int x = left; x < left + 4; ++x) count += static_cast<int>(pattern >> (63 - (y * 8 + x)) & 1);
    return count;
}

}  // namespace

CellPattern font_pattern(uint8_t code) {
    CellPattern pattern = 0;
    for (int row = 0; row < 8; ++row) pattern = pattern << 8 | fonts::font8x8[code][row];
    return pattern;
}

GlyphMatcher::GlyphMatcher() {
    int code = 0;
    for (int step = 0; preferred_codes(step, code); ++step)
        codes_.emplace(font_pattern(static_cast<uint8_t>(code)), code);
}

int GlyphMatcher::code(CellPattern pattern) const {
    auto found = codes_.find(pattern);
    return found == codes_.end() ? -1 : found->second;
}

char32_t GlyphMatcher::character(CellPattern pattern) const {
    if (pattern == 0) return U' ';
    int matched = code(pattern);
    if (matched >= 0) return picture::cp437::to_unicode[matched];
    int quadrants = 0;
    for (int q = 0; q < 4; ++q) quadrants = quadrants << 1 | (lit_pixels(pattern, q / 2 * 4, q % 2 * 4) >= 8);
    return quadrant_glyphs[quadrants];
}

}  // namespace host::terminal
