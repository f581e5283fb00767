// CHARS.COM: the adapter's own font as a picture: codes 0 to 255 in cells 0
// to 255 (light grey on black), a row of light red full blocks under them
// that tells this screen apart, the rest blank. Stays up for half a second,
// long enough for any frame grabber, and leaves the cursor below the chart.
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/timer.h"
#include "pc/video.h"

namespace {
constexpr uint16_t grey = 0x07 << 8, light_red_block = 0x0C << 8 | 0xDB;
constexpr uint16_t marker_row = 4, columns = 80, rows = 25;
constexpr uint32_t ticks_shown = 9;
}  // namespace

extern "C" [[noreturn]] void dos_program_main() {
    pc::video::fill_cells(0, columns * rows, grey | ' ');
    for (uint16_t code = 0; code < 256; ++code) pc::video::write_cell(code, static_cast<uint16_t>(grey | code));
    pc::video::fill_cells(marker_row * columns, columns, light_red_block);
    pc::video::set_cursor_position(marker_row + 2, 0);
    uint32_t start = pc::timer::system_ticks();
    while (pc::timer::system_ticks() - start < ticks_shown) pc::cpu::halt();
    pc::dos::exit(0);
}
