// The display adapter through the video BIOS, text memory at B800h, the
// mode-13h framebuffer at A000h and the DAC ports.
#include "dos/real_mode.h"
#include "pc/video.h"

using namespace real_mode;

extern "C" uint32_t font8x8_low, font8x8_high;  // fetched from the BIOS at start-up

namespace pc::video {
namespace {
constexpr uint16_t text_segment = 0xB800;
constexpr uint16_t graphics_segment = 0xA000;
constexpr uint16_t bios_data_segment = 0x0040;
constexpr uint16_t bios_cursor_shape = 0x0060;
constexpr uint16_t bios_last_row = 0x0084;
constexpr uint8_t default_rows = 25;

uint16_t cell_offset(uint16_t index) { return static_cast<uint16_t>(index * 2); }
}  // namespace

DisplayState state() {
    Registers r = video_bios({0x0F00, 0, 0, 0});
    // Adapters before the EGA keep no row count; theirs is always 25.
    uint8_t last_row = peek8(bios_data_segment, bios_last_row);
    return {static_cast<uint8_t>(r.ax & 0x7F), static_cast<uint8_t>(r.ax >> 8),
            last_row == 0 ? default_rows : static_cast<uint8_t>(last_row + 1),
            peek16(bios_data_segment, bios_cursor_shape)};
}

void set_mode(uint8_t mode) { video_bios({mode, 0, 0, 0}); }

bool has_vga() {
    // Display combination codes 7 and 8 are VGA, 0Bh and 0Ch MCGA; an
    // adapter without the call leaves AL as it was.
    Registers r = video_bios({0x1A00, 0, 0, 0});
    if ((r.ax & 0xFF) != 0x1A) return false;
    uint8_t active = static_cast<uint8_t>(r.bx);
    return active == 0x07 || active == 0x08 || active == 0x0B || active == 0x0C;
}

void set_cursor_shape(uint16_t shape) { video_bios({0x0100, 0, shape, 0}); }

void set_cursor_position(uint8_t row, uint8_t column) {
    video_bios({0x0200, 0, 0, static_cast<uint16_t>(row << 8 | column)});
}

void write_cell(uint16_t index, uint16_t cell) { poke16(text_segment, cell_offset(index), cell); }
void fill_cells(uint16_t index, uint16_t count, uint16_t cell) { fill16(text_segment, cell_offset(index), count, cell); }
void move_cells_down(uint16_t dst, uint16_t src, uint16_t count) {
    copy16(text_segment, cell_offset(dst), cell_offset(src), count);
}

void write_pixel(uint16_t offset, uint8_t colour) { poke8(graphics_segment, offset, colour); }
void fill_pixels(uint16_t offset, uint16_t count, uint8_t colour) { fill8(graphics_segment, offset, count, colour); }
void move_pixels_down(uint16_t dst, uint16_t src, uint16_t count) { copy8(graphics_segment, dst, src, count); }

uint8_t glyph8x8_row(uint8_t code, uint8_t row) {
    uint32_t table = code < 128 ? font8x8_low : font8x8_high;
    auto offset = static_cast<uint16_t>(table + (code & 0x7F) * 8 + (row & 7));
    return peek8(static_cast<uint16_t>(table >> 16), offset);
}

void set_dac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    out8(0x3C8, index);
    out8(0x3C9, red);
    out8(0x3C9, green);
    out8(0x3C9, blue);
}

}  // namespace pc::video
