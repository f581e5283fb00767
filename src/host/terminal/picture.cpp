#include "host/terminal/picture.h"

#include "host/picture/cp437.h"

namespace host::terminal {

namespace {

// Code page 437 has a no-break space at 0xFF, which looks the same as a space.
bool is_blank(char32_t glyph) { return glyph == U' ' || glyph == U'\u00A0'; }

// Without colours a cell shows the brighter of its two colours: a glyph
// brighter than its background plain or bold on the terminal's own
// background, a darker one reversed on a lit cell, and one as bright as its
// background not at all.
TerminalCell in_shades(const TerminalCell& cell) {
    Shade glyph = shade_in(cell.foreground), ground = shade_in(cell.background);
    TerminalColour dark = shade_colour(Shade::none), lit = shade_colour(Shade::plain);
    if (cell.foreground == any_colour || glyph == ground) return blank_cell(ground == Shade::none ? dark : lit);
    if (glyph > ground) return {cell.glyph, cell.foreground, dark, cell.blink};
    return {cell.glyph, dark, lit, cell.blink};
}

TerminalCell normalised(const TerminalCell& cell, ColourDepth depth) {
    TerminalCell shown = is_blank(cell.glyph) ? blank_cell(cell.background) : cell;
    return depth == ColourDepth::none ? in_shades(shown) : shown;
}

}  // namespace

TerminalCell blank_cell(TerminalColour background) { return {U' ', any_colour, background, false}; }

void PictureComposer::compose(const vpc::Machine& machine, Picture& picture) {
    if (machine.is_text_mode()) compose_text(machine, picture);
    else compose_graphics(machine, picture);
}

void PictureComposer::compose_text(const vpc::Machine& machine, Picture& picture) const {
    int columns = machine.columns();
    int left = columns == picture_columns ? 0 : narrow_screen_left;
    picture.fill(blank_cell(colours_.text_colour(0)));
    for (int row = 0; row < picture_rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            uint16_t cell = machine.text_cell(row, column);
            uint8_t attribute = static_cast<uint8_t>(cell >> 8);
            // Bit 7 of the attribute blinks the foreground (the BIOS default),
            // so backgrounds are only the eight dark colours.
            picture[row * picture_columns + left + column] =
                normalised({picture::cp437::to_unicode[cell & 0xFF], colours_.text_colour(attribute & 15),
                            colours_.text_colour(attribute >> 4 & 7), (attribute & 0x80) != 0},
                           colours_.depth());
        }
    }
}

void PictureComposer::read_shapes(const std::vector<uint8_t>& pixels) {
    if (pixels == shaped_pixels_) return;
    shaped_pixels_ = pixels;
    for (int row = 0; row < picture_rows; ++row) {
        for (int column = 0; column < 40; ++column) {
            CellPattern pattern = 0;
            int colour = 0;
            int colour_count = 0;
            const uint8_t* top_left = pixels.data() + row * 8 * 320 + column * 8;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    uint8_t pixel = top_left[y * 320 + x];
                    pattern = pattern << 1 | (pixel != 0);
                    // A cell has one colour in a terminal: take the one most
                    // of its lit pixels share (one pass, majority vote).
                    if (pixel == 0) continue;
                    if (colour_count == 0) colour = pixel;
                    colour_count += pixel == colour ? 1 : -1;
                }
            }
            shapes_[static_cast<size_t>(row * 40 + column)] = {glyphs_.character(pattern),
                                                               static_cast<uint8_t>(colour)};
        }
    }
}

void PictureComposer::compose_graphics(const vpc::Machine& machine, Picture& picture) {
    read_shapes(machine.framebuffer());
    TerminalColour background = colours_.rgb(machine.dac(0));
    // Each palette entry is looked up once, however many cells it colours.
    std::array<TerminalColour, 256> colour_of{};
    std::array<bool, 256> looked_up{};
    picture.fill(blank_cell(colours_.text_colour(0)));
    for (int row = 0; row < picture_rows; ++row) {
        for (int column = 0; column < 40; ++column) {
            const CellShape& shape = shapes_[static_cast<size_t>(row * 40 + column)];
            if (!looked_up[shape.colour]) {
                looked_up[shape.colour] = true;
                colour_of[shape.colour] = colours_.rgb(machine.dac(shape.colour));
            }
            TerminalCell cell{shape.glyph, colour_of[shape.colour], background, false};
            picture[row * picture_columns + narrow_screen_left + column] = normalised(cell, colours_.depth());
        }
    }
}

}  // namespace host::terminal
