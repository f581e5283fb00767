/*
 * Recovers one character code for each cell of the screen, then passes every row to add_row, which
 * decides whether the row is words and appends it to the string that screen_words returns. Text
 * mode takes the codes from the cells; graphics mode rebuilds each 8x8 block as a bitmap and looks
 * it up in the font. A block that matches no glyph gets the code -1, which makes add_row drop its
 * whole row.
 */
#include "host/web/screen_words.h"

#include <stdint.h>

#include "fonts/font8x8.h"
#include "host/picture/cp437.h"
#include "host/web/typed_text.h"

namespace host::web {

namespace {

constexpr int rows = 25, graphics_columns = 40, cell_pixels = 8, graphics_width = 320;
constexpr int not_a_glyph = -1;

bool is_letter_or_digit(int code) {
    // The ranges above ASCII are code page 437's accented letters, with a few currency signs among
    // them, and its Greek letters.
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
           (code >= 0x80 && code <= 0xA5) || (code >= 0xE0 && code <= 0xEE);
}

bool draws_a_picture(int code) { return code == not_a_glyph || (code >= 0xB0 && code <= 0xDF); }

// One row's codes as a line of words, or nothing when it holds none.
void add_row(const int* codes, int count, std::string& words) {
    bool has_words = false;
    for (int i = 0; i < count; ++i) {
        // Returning before anything is appended leaves no half line behind, and keeps -1 from
        // being used as an index into to_unicode below.
        if (draws_a_picture(codes[i])) return;
        has_words = has_words || is_letter_or_digit(codes[i]);
    }
    if (!has_words) return;
    if (!words.empty()) words += '\n';
    bool blank_before = false, started = false;
    for (int i = 0; i < count; ++i) {
        char32_t c = picture::cp437::to_unicode[codes[i]];
        if (c == U' ' || c == 0x00A0) {
            // Leading blanks are dropped because started is still false, and trailing ones because
            // a space is written only ahead of a later character: "  A  B " gives "A B".
            blank_before = started;
            continue;
        }
        if (blank_before) words += ' ';
        append_utf8(words, c);
        blank_before = false;
        started = true;
    }
}

void read_text_mode(const picture::ScreenSnapshot& screen, std::string& words) {
    int codes[80];
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < screen.columns; ++column) {
            uint16_t cell = screen.cells[static_cast<size_t>(row * screen.columns + column)];
            // The top bit of the attribute stays out of the background, so 0x9141 has foreground 1
            // on background 1 and reads as a blank.
            int foreground = cell >> 8 & 0x0F, background = cell >> 12 & 0x07;
            codes[column] = foreground == background ? ' ' : cell & 0xFF;
        }
        add_row(codes, screen.columns, words);
    }
}

// The code whose 8x8 glyph the cell's lit pixels are: plain ASCII first
// where glyphs look alike, the pictures of the control codes last.
int glyph_code(const uint8_t (&lit_rows)[cell_pixels]) {
    for (int step = 0x20; step < 0x120; ++step) {
        // Steps 0x100 to 0x11F wrap round to codes 0 to 0x1F, which puts them last.
        int code = step & 0xFF;
        bool same = true;
        for (int y = 0; y < cell_pixels && same; ++y) same = fonts::font8x8[code][y] == lit_rows[y];
        if (same) return code;
    }
    return not_a_glyph;
}

void read_graphics_mode(const picture::ScreenSnapshot& screen, std::string& words) {
    const vpc::Rgb background = screen.dac[0];
    // Compares colours, not indices: a pixel of another index whose palette entry equals entry 0
    // counts as unlit.
    auto shows = [&](uint8_t colour) {
        const vpc::Rgb& c = screen.dac[colour];
        return c.red != background.red || c.green != background.green || c.blue != background.blue;
    };
    int codes[graphics_columns];
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < graphics_columns; ++column) {
            uint8_t lit_rows[cell_pixels] = {};
            for (int y = 0; y < cell_pixels; ++y) {
                for (int x = 0; x < cell_pixels; ++x) {
                    size_t at =
                        static_cast<size_t>((row * cell_pixels + y) * graphics_width + column * cell_pixels + x);
                    // Pixels past the end of a short framebuffer stay unlit. The leftmost pixel is
                    // the top bit, so x = 3 sets 0x10.
                    if (at < screen.framebuffer.size() && shows(screen.framebuffer[at]))
                        lit_rows[y] = static_cast<uint8_t>(lit_rows[y] | 0x80 >> x);
                }
            }
            codes[column] = glyph_code(lit_rows);
        }
        add_row(codes, graphics_columns, words);
    }
}

}  // namespace

std::string screen_words(const picture::ScreenSnapshot& screen) {
    std::string words;
    if (screen.text_mode) read_text_mode(screen, words);
    else read_graphics_mode(screen, words);
    return words;
}

}  // namespace host::web
