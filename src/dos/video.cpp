// The display adapter's text memory at B800h, the mode-13h framebuffer at
// A000h, its font and the DAC ports; the video BIOS calls are in
// video_bios.S.
#include "dos/real_mode.h"
#include "pc/video.h"

using namespace dos::real_mode;

extern "C" uint32_t font8x8_low, font8x8_high;  // fetched from the BIOS at start-up

namespace pc::video {
namespace {
constexpr uint16_t text_segment = 0xB800;
constexpr uint16_t graphics_segment = 0xA000;

uint16_t cell_offset(uint16_t index) { return static_cast<uint16_t>(index * 2); }
}  // namespace

void write_cell(uint16_t index, uint16_t cell) { poke16(text_segment, cell_offset(index), cell); }
void fill_cells(uint16_t index, uint16_t count, uint16_t cell) {
    fill16(text_segment, cell_offset(index), count, cell);
}
void move_cells_down(uint16_t dst, uint16_t src, uint16_t count) {
    copy16(text_segment, cell_offset(dst), cell_offset(src), count);
}

void write_pixel(uint16_t offset, uint8_t colour) { poke8(graphics_segment, offset, colour); }
void fill_pixels(uint16_t offset, uint16_t count, uint8_t colour) { fill8(graphics_segment, offset, count, colour); }
void move_pixels_down(uint16_t dst, uint16_t src, uint16_t count) { copy8(graphics_segment, dst, src, count); }

// The table's far pointer goes into FS and a base register at once (LFS);
// 16-bit addressing wraps within the segment as the BIOS's offsets do.
uint8_t glyph8x8_row(uint8_t code, uint8_t row) {
    const uint32_t& table = code < 128 ? font8x8_low : font8x8_high;
    auto index = static_cast<uint16_t>((code & 0x7F) * 8 + (row & 7));
    uint8_t value;
    uint16_t table_offset;
    asm volatile("lfsw %2, %1\n\tmovb %%fs:(%1,%3), %0" : "=q"(value), "=&b"(table_offset) : "m"(table), "S"(index));
    return value;
}

void set_dac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    out8(0x3C8, index);
    out8(0x3C9, red);
    out8(0x3C9, green);
    out8(0x3C9, blue);
}

}  // namespace pc::video
