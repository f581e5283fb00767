// The PC interface on the virtual PC: every call goes to the running machine.
#include "fonts/font8x8.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/speaker.h"
#include "pc/timer.h"
#include "pc/video.h"
#include "vpc/machine.h"

using vpc::Machine;

// Declared as an array of unknown size so that the name itself is the address. Only that address
// is used, in code_location; the bytes behind it are not read here.
extern "C" const char __executable_start[];  // the linker's start of the image

namespace pc::video {
// Copies the four values out at the moment of the call, so a DisplayState does not follow later
// mode or cursor changes. Like every call that goes through Machine::active(), it aborts when no
// run is in progress.
DisplayState state() {
    Machine& m = Machine::active();
    return {m.mode(), m.columns(), m.rows(), m.cursor_shape()};
}
void set_mode(uint8_t mode) { Machine::active().set_mode(mode); }
bool has_vga() { return Machine::active().setup().has_vga; }
void set_cursor_shape(uint16_t shape) { Machine::active().set_cursor_shape(shape); }
void set_cursor_position(uint8_t row, uint8_t column) { Machine::active().set_cursor_position(row, column); }
void write_cell(uint16_t index, uint16_t cell) { Machine::active().write_cell(index, cell); }
// The cast wraps the cell index at 16 bits: index 0xFFFF with count 2 writes cells 0xFFFF and 0. A
// count of 0 writes nothing.
void fill_cells(uint16_t index, uint16_t count, uint16_t cell) {
    Machine& m = Machine::active();
    for (uint16_t i = 0; i < count; ++i) m.write_cell(static_cast<uint16_t>(index + i), cell);
}
// Copies in ascending order, one cell at a time, so overlapping ranges come out right only when
// dst lies below src. With dst 0, src 80 and count 1920, each cell is read before the copy reaches
// and overwrites it. With dst 80 and src 0, cell 80 would be overwritten before it is read, and
// the first 80 cells would repeat.
void move_cells_down(uint16_t dst, uint16_t src, uint16_t count) {
    Machine& m = Machine::active();
    for (uint16_t i = 0; i < count; ++i)
        m.write_cell(static_cast<uint16_t>(dst + i), m.read_cell(static_cast<uint16_t>(src + i)));
}
void write_pixel(uint16_t offset, uint8_t colour) { Machine::active().write_pixel(offset, colour); }
void fill_pixels(uint16_t offset, uint16_t count, uint8_t colour) {
    Machine& m = Machine::active();
    for (uint16_t i = 0; i < count; ++i) m.write_pixel(static_cast<uint16_t>(offset + i), colour);
}
// Has the same ascending order as move_cells_down, and so the same rule: where the ranges overlap,
// dst must be the lower offset.
void move_pixels_down(uint16_t dst, uint16_t src, uint16_t count) {
    Machine& m = Machine::active();
    for (uint16_t i = 0; i < count; ++i)
        m.write_pixel(static_cast<uint16_t>(dst + i), m.read_pixel(static_cast<uint16_t>(src + i)));
}
// The mask keeps the row within the glyph's eight, so row 9 reads row 1 again. This reads the
// built-in table and needs no running machine.
uint8_t glyph8x8_row(uint8_t code, uint8_t row) { return fonts::font8x8[code][row & 7]; }
void set_dac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    Machine::active().set_dac(index, red, green, blue);
}
}  // namespace pc::video

namespace pc::timer {
void set_channel0_divisor(uint16_t divisor) { Machine::active().set_channel0_divisor(divisor); }
void install_handler(Handler handler) { Machine::active().install_timer_handler(handler); }
void restore_handler() { Machine::active().restore_timer_handler(); }
uint32_t system_ticks() { return Machine::active().system_ticks(); }
}  // namespace pc::timer

namespace pc::speaker {
void set_divisor(uint16_t divisor) { Machine::active().set_speaker_divisor(divisor); }
void set_gate(bool on) { Machine::active().set_speaker_gate(on); }
}  // namespace pc::speaker

namespace pc::keyboard {
void install_hook(Hook hook) { Machine::active().install_keyboard_hook(hook); }
void restore_hook() { Machine::active().restore_keyboard_hook(); }
}  // namespace pc::keyboard

namespace pc::dos {
Version version() { return Machine::active().setup().dos_version; }
TimeOfDay time_of_day() { return Machine::active().time_of_day(); }
void* allocate(uint16_t bytes) { return Machine::active().allocate(bytes); }
uint16_t device_info(uint16_t handle) { return Machine::active().device_info(handle); }
bool break_checking() { return Machine::active().break_checking(); }
void set_break_checking(bool on) { Machine::active().set_break_checking(on); }
void direct_console_output(uint8_t character) { Machine::active().direct_console_output(character); }
void write_stdout(const uint8_t* bytes, uint16_t length) { Machine::active().write_stdout(bytes, length); }
void flush_keyboard_and_wait_key() { Machine::active().flush_keyboard_and_wait_key(); }
// Does not come back to its caller: Machine::exit stores the code in the run's result and stops
// the run, and control resumes in Machine::run.
void exit(uint8_t code) { Machine::active().exit(code); }
}  // namespace pc::dos

namespace pc::cpu {
void disable_interrupts() { Machine::active().disable_interrupts(); }
void enable_interrupts() { Machine::active().enable_interrupts(); }
void halt() { Machine::active().halt(); }
void reset_floating_point() {}
// There are no real-mode addresses here. The location is the return
// address's offset in the executable image, split into its high and low
// 16 bits, so that `addr2line -e dl07 0xSSSSOOOO` names the call site.
CodeLocation code_location(const void* return_address) {
    // Subtracting the image's start cancels the load address, so one call site gives the same
    // offset wherever the image is loaded.
    auto image_offset = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(return_address) -
                                              reinterpret_cast<uintptr_t>(__executable_start));
    // For example, offset 0x0001A2B4 becomes 0x0001 and 0xA2B4; the second cast keeps just the low
    // 16 bits.
    return {static_cast<uint16_t>(image_offset >> 16), static_cast<uint16_t>(image_offset)};
}
}  // namespace pc::cpu
