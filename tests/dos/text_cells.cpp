/*
 * Reads text cells back from a picture by matching their pixels against glyphs, and compares two
 * readings by meaning. A Font comes either from a chart picture or from the renderer's own glyph
 * rows, and both are stored in the same row-by-row order that read_cell uses for a cell, so the
 * bits can be compared index by index. read_cell keeps each code and colour pair that fits, and
 * same_content looks for one that two readings share.
 */
#include "text_cells.h"

#include <cstdio>

#include "host/picture/frame_render.h"

namespace tests::dos_check {

namespace {

// At 80 cells a row, 256 codes fill rows 0 to 2 and the first 16 cells of row 3, so row 4 is the
// first one free for the marker.
constexpr int columns = 80, rows = 25, chart_marker_row = 4;
constexpr uint32_t light_red = 0xFF5555, light_grey = 0xAAAAAA;

int cell_width(const tests::capture::Image& image) { return image.width / columns; }
int cell_height(const tests::capture::Image& image) { return image.height / rows; }

std::string hex_colour(uint32_t c) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", c);
    return text;
}

}  // namespace

std::string CellReading::describe() const {
    if (uniform) return "all " + hex_colour(colour);
    if (options.empty()) return "an unreadable glyph";
    std::string out;
    for (const Option& o : options) {
        char text[48];
        std::snprintf(text, sizeof text, "%s%02X in %s on %s", out.empty() ? "" : " or ", o.code,
                      hex_colour(o.foreground).c_str(), hex_colour(o.background).c_str());
        out += text;
    }
    return out;
}

bool is_character_chart(const tests::capture::Image& image) {
    // The remainders must be zero for the cell size to be exact, and the width must allow cells of
    // at least 8 pixels.
    if (image.width % columns != 0 || image.height % rows != 0 || image.width < 8 * columns) return false;
    int h = cell_height(image);
    for (int y = chart_marker_row * h; y < (chart_marker_row + 1) * h; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) != light_red) return false;
    return true;
}

Font font_from_chart(const tests::capture::Image& chart) {
    Font font;
    font.width = cell_width(chart);
    font.height = cell_height(chart);
    for (int code = 0; code < 256; ++code) {
        // Code 200 is at column 40 of row 2, so with 9x16 cells its corner is at (360, 32).
        int x0 = code % columns * font.width, y0 = code / columns * font.height;
        Glyph g;
        for (int y = 0; y < font.height; ++y)
            for (int x = 0; x < font.width; ++x) g.push_back(chart.at(x0 + x, y0 + y) == light_grey);
        font.glyphs[code] = g;
    }
    return font;
}

Font capture_font() {
    Font font;
    font.width = 9;
    font.height = 16;
    for (int code = 0; code < 256; ++code) {
        Glyph g;
        for (int y = 0; y < font.height; ++y) {
            uint16_t bits = host::picture::text_glyph_row(static_cast<uint8_t>(code), y);
            // Bit 8 is the leftmost of the nine pixels and bit 0 the rightmost.
            for (int x = 0; x < font.width; ++x) g.push_back((bits >> (8 - x) & 1) != 0);
        }
        font.glyphs[code] = g;
    }
    return font;
}

// `rows_read` must not exceed the font's height, because the glyph bits are indexed by the pixels
// read, and `font` must have the cell size of `image`.
CellReading read_cell(const tests::capture::Image& image, const Font& font, int cell, int rows_read) {
    CellReading reading;
    int x0 = cell % columns * font.width, y0 = cell / columns * font.height;
    std::vector<uint32_t> colours;
    Glyph first_colour;
    for (int y = 0; y < rows_read; ++y) {
        for (int x = 0; x < font.width; ++x) {
            uint32_t c = image.at(x0 + x, y0 + y);
            bool known = false;
            for (uint32_t k : colours) known = known || k == c;
            if (!known) colours.push_back(c);
            first_colour.push_back(c == colours[0]);
        }
    }
    if (colours.size() == 1) {
        reading.uniform = true;
        reading.colour = colours[0];
        return reading;
    }
    // A glyph in one foreground and one background gives exactly two colours; with more, the
    // options stay empty.
    if (colours.size() != 2) return reading;
    for (int code = 0; code < 256; ++code) {
        const Glyph& g = font.glyphs[code];
        // The pixels do not tell which colour is the foreground, so both ways round are tried. Two
        // glyphs that are inverses of each other therefore both become options, with the colours
        // swapped.
        bool drawn_in_first = true, drawn_in_second = true;
        for (size_t i = 0; i < first_colour.size(); ++i) {
            drawn_in_first = drawn_in_first && g[i] == first_colour[i];
            drawn_in_second = drawn_in_second && g[i] != first_colour[i];
        }
        if (drawn_in_first) reading.options.push_back({static_cast<uint8_t>(code), colours[0], colours[1]});
        if (drawn_in_second) reading.options.push_back({static_cast<uint8_t>(code), colours[1], colours[0]});
    }
    return reading;
}

bool same_content(const CellReading& a, const CellReading& b) {
    if (a.uniform || b.uniform) return a.uniform && b.uniform && a.colour == b.colour;
    // One shared option is enough, since a font may draw several codes alike. Two unreadable cells
    // share none and so do not count as the same.
    for (const CellReading::Option& x : a.options)
        for (const CellReading::Option& y : b.options)
            if (x.code == y.code && x.foreground == y.foreground && x.background == y.background) return true;
    return false;
}

}  // namespace tests::dos_check
