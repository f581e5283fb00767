// Display adapter: BIOS modes, text memory, the mode-13 framebuffer, the DAC.
#pragma once
#include <stdint.h>

namespace pc::video {

// BIOS mode numbers the program meets.
constexpr uint8_t mode_text40 = 0x01;
constexpr uint8_t mode_text80 = 0x03;
constexpr uint8_t mode_graphics256 = 0x13;

// Cursor shape as the BIOS keeps it: start line in the high byte, end line
// in the low byte; bit 5 of the start line hides the cursor.
constexpr uint16_t cursor_hidden = 0x2000;

struct DisplayState {
    uint8_t mode;
    uint8_t columns;
    uint8_t rows;
    uint16_t cursor_shape;
};

DisplayState state() asm("pc_video_state");
// Sets a BIOS mode: clears the screen, loads the mode's default palette and
// cursor shape, puts the cursor at the top-left corner.
void set_mode(uint8_t mode) asm("pc_video_set_mode");
// Whether a VGA- or MCGA-class adapter (and so mode 13h) is present.
bool has_vga() asm("pc_video_has_vga");

void set_cursor_shape(uint16_t shape) asm("pc_video_set_cursor_shape");
// Hardware (BIOS page 0) cursor position, counted from 0; DOS console output
// writes there.
void set_cursor_position(uint8_t row, uint8_t column) asm("pc_video_set_cursor_position");

// Text memory of page 0: cell = character | attribute << 8, index = row * columns + column.
void write_cell(uint16_t index, uint16_t cell) asm("pc_video_write_cell");
void fill_cells(uint16_t index, uint16_t count, uint16_t cell) asm("pc_video_fill_cells");
// Moves cells towards lower indexes (overlapping ranges allowed, dst < src).
void move_cells_down(uint16_t dst, uint16_t src, uint16_t count) asm("pc_video_move_cells_down");

// Mode-13h framebuffer, offset = y * 320 + x.
void write_pixel(uint16_t offset, uint8_t colour) asm("pc_video_write_pixel");
void fill_pixels(uint16_t offset, uint16_t count, uint8_t colour) asm("pc_video_fill_pixels");
void move_pixels_down(uint16_t dst, uint16_t src, uint16_t count) asm("pc_video_move_pixels_down");

// Row `row` (0 = top) of the adapter's 8x8 glyph of code page 437 character
// `code`, bit 7 = leftmost pixel.
uint8_t glyph8x8_row(uint8_t code, uint8_t row) asm("pc_video_glyph8x8_row");

// One DAC entry, intensities 0..63.
void set_dac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) asm("pc_video_set_dac");

}  // namespace pc::video
