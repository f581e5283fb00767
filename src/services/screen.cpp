#include "services/screen.h"

#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/timer.h"
#include "pc/video.h"
#include "services/console.h"
#include "services/failure.h"
#include "services/service_entry.h"
#include "size_choices.h"

namespace {

constexpr int16_t text_mode = 0;
constexpr int16_t graphics_mode = 13;
constexpr uint8_t text_rows = 25;
constexpr uint8_t scrolling_rows = 24;
constexpr uint16_t pixels_per_line = 320;
constexpr uint8_t cell_pixels = 8;

struct Screen {
    pc::video::DisplayState at_start;
    int16_t mode;
    uint8_t columns;
    uint8_t row, column;  // from 1; column may stand one past the edge until the next character
    uint8_t background;   // text mode; a change of the foreground alone keeps it
    uint8_t attribute;    // text mode
    uint8_t text_colour;  // mode 13
    bool keyboard_hooked;
};

Screen screen;
volatile bool key_went_down = false;

void sync_hardware_cursor() {
    uint8_t column = screen.column > screen.columns ? screen.columns : screen.column;
    pc::video::set_cursor_position(static_cast<uint8_t>(screen.row - 1), static_cast<uint8_t>(column - 1));
}

uint16_t blank_cell() { return static_cast<uint16_t>(0x20 | screen.attribute << 8); }

// Foregrounds 16 to 31 are 0 to 15 blinking; the background has 8 colours,
// since the attribute's top bit is the blink.
uint8_t text_attribute(uint8_t foreground, uint8_t background) {
    // For foregrounds up to 31: bit 4, the blink, moves to bit 7, as 16 + 7 * 16 = 128.
    return static_cast<uint8_t>(foreground + (foreground & 16) * 7 + 16 * (background % 8));
}

void scroll_up() {
    if (screen.mode == graphics_mode) {
        constexpr uint16_t line = pixels_per_line * cell_pixels;
        pc::video::move_pixels_down(0, line, line * (scrolling_rows - 1));
        pc::video::fill_pixels(line * (scrolling_rows - 1), line, 0);
        return;
    }
    uint16_t width = screen.columns;
    pc::video::move_cells_down(0, width, static_cast<uint16_t>(width * (scrolling_rows - 1)));
    pc::video::fill_cells(static_cast<uint16_t>(width * (scrolling_rows - 1)), width, blank_cell());
}

void line_end() {
    screen.column = 1;
    if (screen.row < scrolling_rows) {
        ++screen.row;
    } else if (screen.row == scrolling_rows) {
        scroll_up();
    }
    // On row 25 (the key line's row) the cursor stays: that row never scrolls.
}

void draw_glyph(uint8_t code) {
    uint16_t origin =
        static_cast<uint16_t>((screen.row - 1) * cell_pixels * pixels_per_line + (screen.column - 1) * cell_pixels);
    for (uint8_t y = 0; y < cell_pixels; ++y) {
        uint8_t bits = pc::video::glyph8x8_row(code, y);
        for (uint8_t x = 0; x < cell_pixels; ++x)
            pc::video::write_pixel(static_cast<uint16_t>(origin + y * pixels_per_line + x),
                                   (bits & (0x80 >> x)) ? screen.text_colour : 0);
    }
}

// Out of line, which packs DL07.COM smaller than put_character inlined in
// write_text.
OUT_OF_LINE_FOR_SIZE void put_character(uint8_t code) {
    if (screen.column > screen.columns) line_end();
    if (screen.mode == graphics_mode) {
        draw_glyph(code);
    } else {
        uint16_t index = static_cast<uint16_t>((screen.row - 1) * screen.columns + (screen.column - 1));
        pc::video::write_cell(index, static_cast<uint16_t>(code | screen.attribute << 8));
    }
    ++screen.column;
}

void write_text(Text text) {
    if (stdout_redirected()) {
        pc::dos::write_stdout(text.bytes, text.length);
        return;
    }
    if (screen.column != 1 && screen.column + text.length - 1 > screen.columns) line_end();
    for (uint16_t i = 0; i < text.length; ++i) put_character(text.bytes[i]);
    sync_hardware_cursor();
}

void write_line_end() {
    if (stdout_redirected()) {
        static const uint8_t crlf[2] = {'\r', '\n'};
        pc::dos::write_stdout(crlf, 2);
        return;
    }
    line_end();
    sync_hardware_cursor();
}

void home_cursor() {
    screen.row = 1;
    screen.column = 1;
    sync_hardware_cursor();
}

void enter_text_colours() {
    screen.background = 0;
    screen.attribute = text_attribute(7, screen.background);
}

void on_scancode(uint8_t scancode) {
    if (scancode < 0x80 && scancode != 0xE0) key_went_down = true;
}

}  // namespace

// Out of line (called once), which packs DL07.COM smaller.
OUT_OF_LINE_FOR_SIZE void capture_display() {
    screen = {};
    screen.at_start = pc::video::state();
    screen.mode = screen.at_start.mode == pc::video::mode_graphics256 ? graphics_mode : text_mode;
    screen.columns = screen.at_start.columns;
    enter_text_colours();
    screen.text_colour = 15;
    home_cursor();
    pc::video::set_cursor_shape(pc::video::cursor_hidden);
}

// Out of line (called once), which packs DL07.COM smaller.
OUT_OF_LINE_FOR_SIZE void restore_display() {
    pc::video::DisplayState now = pc::video::state();
    const pc::video::DisplayState& start = screen.at_start;
    if (now.mode != start.mode || now.columns != start.columns || now.rows != start.rows)
        pc::video::set_mode(start.mode);
    if (start.mode != pc::video::mode_graphics256) pc::video::set_cursor_shape(start.cursor_shape);
}

void install_keyboard_hook() {
    key_went_down = false;
    pc::keyboard::install_hook(on_scancode);
    screen.keyboard_hooked = true;
}

void restore_keyboard_hook() {
    if (!screen.keyboard_hooked) return;
    pc::keyboard::restore_hook();
    screen.keyboard_hooked = false;
}

SERVICE_ENTRY void clear_screen() {
    NOTE_CALL_SITE();
    if (screen.mode == graphics_mode) {
        pc::video::fill_pixels(0, pixels_per_line * 200, 0);
    } else {
        pc::video::fill_cells(0, static_cast<uint16_t>(screen.columns * text_rows), blank_cell());
    }
    home_cursor();
}

// The function-key line is off from the start and no operation turns it on,
// so switching it off leaves row 25 as it is.
SERVICE_ENTRY void hide_key_line() { NOTE_CALL_SITE(); }

SERVICE_ENTRY void set_colour(int16_t foreground) {
    NOTE_CALL_SITE();
    if (screen.mode == graphics_mode) {
        if (foreground < 0 || foreground > 255) refuse();
        screen.text_colour = static_cast<uint8_t>(foreground);
        return;
    }
    if (foreground < 0 || foreground > 31) refuse();
    screen.attribute = text_attribute(static_cast<uint8_t>(foreground), screen.background);
}

SERVICE_ENTRY void set_colour(int16_t foreground, int16_t background) {
    NOTE_CALL_SITE();
    if (screen.mode == graphics_mode) refuse();
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15) refuse();
    screen.background = static_cast<uint8_t>(background);
    screen.attribute = text_attribute(static_cast<uint8_t>(foreground), screen.background);
}

SERVICE_ENTRY void locate(int16_t row, int16_t column) {
    NOTE_CALL_SITE();
    // Row 25 as well, the function-key line being off; from 0, so that one
    // unsigned comparison also refuses zero and below.
    if (static_cast<uint16_t>(row - 1) >= text_rows || static_cast<uint16_t>(column - 1) >= screen.columns) refuse();
    screen.row = static_cast<uint8_t>(row);
    screen.column = static_cast<uint8_t>(column);
    sync_hardware_cursor();
}

SERVICE_ENTRY void print_text(Text text) {
    NOTE_CALL_SITE();
    write_text(text);
}

SERVICE_ENTRY void print_line(Text text) {
    NOTE_CALL_SITE();
    write_text(text);
    write_line_end();
}

SERVICE_ENTRY void set_screen_mode(int16_t mode) {
    NOTE_CALL_SITE();
    // The mode in use is a valid one, so asking for it again is no error.
    if (mode == screen.mode) return;
    if (mode == graphics_mode) {
        if (!pc::video::has_vga()) refuse();
        pc::video::set_mode(pc::video::mode_graphics256);
        screen.columns = 40;
        screen.text_colour = 15;
    } else {
        if (mode != text_mode) refuse();
        pc::video::set_mode(screen.columns == 40 ? pc::video::mode_text40 : pc::video::mode_text80);
        pc::video::set_cursor_shape(pc::video::cursor_hidden);
        enter_text_colours();
    }
    screen.mode = mode;
    home_cursor();
}

SERVICE_ENTRY void set_palette(int16_t entry, int32_t value) {
    NOTE_CALL_SITE();
    if (screen.mode != graphics_mode || entry < 0 || entry > 255 || (value & ~int32_t{0x3F3F3F}) != 0) refuse();
    pc::video::set_dac(static_cast<uint8_t>(entry), static_cast<uint8_t>(value & 0x3F),
                       static_cast<uint8_t>(value >> 8 & 0x3F), static_cast<uint8_t>(value >> 16 & 0x3F));
}

SERVICE_ENTRY void sleep_or_key(int16_t seconds) {
    NOTE_CALL_SITE();
    if (seconds < 0) refuse();
    uint32_t ticks = static_cast<uint32_t>(18 * seconds + (seconds + 2) / 5);
    key_went_down = false;
    uint32_t start = pc::timer::system_ticks();
    for (;;) {
        // Tested with interrupts off: halt then enables them and waits in one
        // step, so a key or tick cannot slip in between.
        pc::cpu::disable_interrupts();
        if (key_went_down || (seconds != 0 && pc::timer::system_ticks() - start >= ticks)) break;
        pc::cpu::halt();
    }
    pc::cpu::enable_interrupts();
}
