/*
 * Copies the machine's display state into a snapshot and turns snapshots into RGB pixels, so that
 * drawing and comparing need no machine. take_snapshot fills only the fields of the active mode,
 * and same_picture and render_picture read only those. Blinking comes from the snapshot's frame
 * count alone, through phase functions that the comparison and the text renderer share: a change
 * to what one of them draws or ignores must be matched in the other.
 */
#include "host/picture/frame_render.h"

#include "fonts/font9x16.h"
#include "pc/video.h"

namespace host::picture {

namespace {

constexpr int cell_width = 9, cell_height = 16;

// The BIOS keeps the cursor shape in 8-line units after a mode set; on a
// 16-line cell the VGA BIOS doubles such a shape, as its cursor emulation does.
struct CursorLines {
    int first, last;
};
CursorLines cursor_lines(uint16_t shape) {
    int first = (shape >> 8) & 0x1F, last = shape & 0x1F;
    if (first < 8 && last < 8) {
        first = first * 2 + 1;
        last = last * 2;
    }
    return {first, last};
}

void render_text(const ScreenSnapshot& s, RgbPicture& p) {
    const std::array<vpc::Rgb, 16>& palette = vpc::text_palette();
    uint32_t colours[16];
    // Converted once per picture, so that the pixel loop only looks colours up.
    for (int i = 0; i < 16; ++i) colours[i] = rgb_of(palette[i]);
    bool blink_on = blink_phase_on(s.frame);
    bool cursor_visible = (s.cursor_shape & pc::video::cursor_hidden) == 0 && cursor_phase_on(s.frame);
    CursorLines cursor = cursor_lines(s.cursor_shape);

    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < s.columns; ++column) {
            uint16_t cell = s.cells[static_cast<size_t>(row * s.columns + column)];
            uint8_t code = cell & 0xFF, attribute = static_cast<uint8_t>(cell >> 8);
            // Bit 7 selects blinking, so only 8 background colours remain.
            bool blinking = (attribute & 0x80) != 0;
            uint32_t foreground = colours[attribute & 0x0F];
            uint32_t background = colours[(attribute >> 4) & 0x07];
            bool glyph_shown = !blinking || blink_on;
            bool cursor_here = cursor_visible && row == s.cursor_row && column == s.cursor_column;
            for (int line = 0; line < cell_height; ++line) {
                uint16_t bits = glyph_shown ? text_glyph_row(code, line) : 0;
                // All nine bits set fill the line with the cell's foreground colour. This comes
                // after the blink test, so the cursor still shows on a blinking cell whose glyph
                // is hidden.
                if (cursor_here && line >= cursor.first && line <= cursor.last) bits = 0x1FF;
                uint32_t* out =
                    &p.pixels[static_cast<size_t>((row * cell_height + line) * p.width + column * cell_width)];
                for (int x = 0; x < cell_width; ++x) out[x] = (bits >> (8 - x)) & 1 ? foreground : background;
            }
        }
    }
}

void render_mode13(const ScreenSnapshot& s, RgbPicture& p) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = rgb_of(s.dac[static_cast<size_t>(i)]);
    size_t count = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
    // Pixels past the end of a short or empty framebuffer take the colour of entry 0 instead of
    // reading out of bounds.
    for (size_t i = 0; i < count; ++i) p.pixels[i] = i < s.framebuffer.size() ? colours[s.framebuffer[i]] : colours[0];
}

}  // namespace

uint16_t text_glyph_row(uint8_t code, int row) {
    // The shift puts the font's eight columns in bits 8 to 1 and leaves bit 0 for the ninth. For
    // line graphics bit 1, the eighth column, is copied down: a full row 0xFF becomes 0x1FE, then
    // 0x1FF.
    uint16_t left_eight = static_cast<uint16_t>(fonts::font9x16[code][row] << 1);
    bool line_graphics = code >= 0xC0 && code <= 0xDF;
    return static_cast<uint16_t>(left_eight | (line_graphics ? (left_eight >> 1) & 1 : 0));
}

ScreenSnapshot take_snapshot(const vpc::Machine& machine) {
    ScreenSnapshot s;
    s.text_mode = machine.is_text_mode();
    s.columns = machine.columns();
    s.frame = machine.retraces();
    if (s.text_mode) {
        s.cells = machine.text_memory();
        s.cursor_shape = machine.cursor_shape();
        s.cursor_row = machine.cursor_row();
        s.cursor_column = machine.cursor_column();
    } else {
        s.framebuffer = machine.framebuffer();
        for (int i = 0; i < 256; ++i) s.dac[static_cast<size_t>(i)] = machine.dac(i);
    }
    return s;
}

bool same_picture(const ScreenSnapshot& a, const ScreenSnapshot& b) {
    if (a.text_mode != b.text_mode) return false;
    // Compares all entries, whether or not a pixel uses them, so a change to an unused entry also
    // counts as a new picture.
    auto same_dac = [&] {
        for (size_t i = 0; i < a.dac.size(); ++i) {
            const vpc::Rgb &x = a.dac[i], &y = b.dac[i];
            if (x.red != y.red || x.green != y.green || x.blue != y.blue) return false;
        }
        return true;
    };
    if (!a.text_mode) return a.framebuffer == b.framebuffer && same_dac();
    if (a.columns != b.columns || a.cells != b.cells) return false;
    bool a_cursor = (a.cursor_shape & pc::video::cursor_hidden) == 0;
    bool b_cursor = (b.cursor_shape & pc::video::cursor_hidden) == 0;
    if (a_cursor != b_cursor) return false;
    // Shape, place and phase matter only while the cursor is enabled; a hidden cursor may move
    // without making a new picture.
    if (a_cursor && (a.cursor_shape != b.cursor_shape || a.cursor_row != b.cursor_row ||
                     a.cursor_column != b.cursor_column || cursor_phase_on(a.frame) != cursor_phase_on(b.frame)))
        return false;
    // With the blink phases apart, as at frames 15 and 16, the pictures differ only if some cell
    // has its blink bit set. The cells are known to be equal here, so looking through those of `a`
    // is enough.
    if (blink_phase_on(a.frame) == blink_phase_on(b.frame)) return true;
    size_t cells = static_cast<size_t>(a.columns) * 25;
    for (size_t i = 0; i < cells; ++i)
        if (a.cells[i] & 0x8000) return false;
    return true;
}

void render_picture(const ScreenSnapshot& screen, RgbPicture& picture) {
    if (screen.text_mode) {
        picture.width = screen.columns * cell_width;
        picture.height = 25 * cell_height;
    } else {
        picture.width = 320;
        picture.height = 200;
    }
    // The renderers write through plain indexes and rely on this size. They set every pixel, so
    // what a reused picture held before does not matter.
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    if (screen.text_mode) render_text(screen, picture);
    else render_mode13(screen, picture);
}

}  // namespace host::picture
