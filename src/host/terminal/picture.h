// What the monitor would show, as a grid of terminal cells: the 80x25 text
// screen cell for cell, a 40-column screen (text, or the 256-colour mode
// read as 8x8 character cells) centred in it.
#pragma once
#include <stdint.h>

#include <array>

#include "host/terminal/colour.h"
#include "host/terminal/glyphs.h"
#include "vpc/machine.h"

namespace host::terminal {

struct TerminalCell {
    char32_t glyph = U' ';
    TerminalColour foreground = any_colour;
    TerminalColour background = any_colour;
    bool blink = false;
    bool operator==(const TerminalCell&) const = default;
};

constexpr int picture_columns = 80;
constexpr int picture_rows = 25;
// 40-column screens stand in the middle 40 columns.
constexpr int narrow_screen_left = 20;

using Picture = std::array<TerminalCell, picture_columns * picture_rows>;

// A cell with nothing but background: its foreground is left free so that
// whatever pen is current can draw it.
TerminalCell blank_cell(TerminalColour background);

class PictureComposer {
public:
    explicit PictureComposer(const ColourMapper& colours) : colours_(colours) {}
    void compose(const vpc::Machine& machine, Picture& picture);

private:
    // What the pixels of one 8x8 cell of the 256-colour mode show.
    struct CellShape {
        char32_t glyph;
        uint8_t colour;  // palette index of the cell's lit pixels
    };
    void compose_text(const vpc::Machine& machine, Picture& picture) const;
    void compose_graphics(const vpc::Machine& machine, Picture& picture);
    // Reads the cells' shapes from the frame buffer. A palette fade changes
    // only the colours, so the shapes are read again only when the pixels
    // changed.
    void read_shapes(const std::vector<uint8_t>& pixels);

    const ColourMapper& colours_;
    GlyphMatcher glyphs_;
    std::vector<uint8_t> shaped_pixels_;  // the frame buffer the shapes were read from
    std::array<CellShape, 40 * picture_rows> shapes_{};
};

}  // namespace host::terminal
