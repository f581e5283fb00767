// Recovers the character shown in an 8x8 cell of the 256-colour mode from
// its pixels, so a terminal can show text the program drew as graphics.
#pragma once
#include <stdint.h>

#include <unordered_map>

namespace host::terminal {

// The 64 pixels of a cell as bits, top-left pixel in bit 63, rows of eight
// from the top: the layout of the 8x8 font table read row after row.
using CellPattern = uint64_t;

class GlyphMatcher {
public:
    GlyphMatcher();
    // The Unicode character that shows the pattern: the glyph of the 8x8 font
    // it matches exactly, else the block or quadrant glyph nearest its shape.
    char32_t character(CellPattern pattern) const;
    // The code page 437 code whose font glyph is exactly `pattern`, or -1.
    int code(CellPattern pattern) const;

private:
    std::unordered_map<CellPattern, uint8_t> codes_;
};

// The pattern of font glyph `code` (for tests and for drawing).
CellPattern font_pattern(uint8_t code);

}  // namespace host::terminal
