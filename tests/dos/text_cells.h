// Reading an 80x25 text screen back from its picture: which character codes
// and colours each cell can hold, by the glyphs of the font that drew it.
// Emulators draw with fonts of their own (8 or 9 pixels wide, a glyph or two
// unlike the capture's), so each picture is read with its own font and the
// cells are compared, not the pixels.
#pragma once
#include <stdint.h>

#include <array>
#include <string>
#include <vector>

#include "capture_support.h"

namespace tests::dos_check {

// A glyph: one bit per pixel of a cell, row by row.
using Glyph = std::vector<bool>;

struct Font {
    int width = 0, height = 0;
    std::array<Glyph, 256> glyphs;
};

// What a cell can be: one colour throughout (any blank or full glyph), or
// one of the codes whose glyph draws it, in `foreground` over `background`.
struct CellReading {
    bool uniform = false;
    uint32_t colour = 0;  // when uniform
    struct Option {
        uint8_t code;
        uint32_t foreground, background;
    };
    std::vector<Option> options;  // empty and not uniform: unreadable
    std::string describe() const;
};

// The emulator's font, from a frame of CHARS.COM's chart: codes 0 to 255 in
// the first 256 cells, a row of light red blocks below them.
bool is_character_chart(const tests::capture::Image& image);
Font font_from_chart(const tests::capture::Image& chart);
// The capture's font: the 9x16 glyphs the picture renderer draws with.
Font capture_font();

// Cell `cell` (row-major) of a picture; `rows_read` leaves out the rows
// below it (a text cursor drawn there).
CellReading read_cell(const tests::capture::Image& image, const Font& font, int cell, int rows_read);
bool same_content(const CellReading& a, const CellReading& b);

}  // namespace tests::dos_check
