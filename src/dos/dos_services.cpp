// The DOS functions the program uses, through int 21h.
#include "dos/give_back.h"
#include "dos/real_mode.h"
#include "pc/dos.h"

using namespace real_mode;

namespace pc::dos {

Version version() {
    Registers r{0x3000, 0, 0, 0};
    dos_call(r);
    return {static_cast<uint8_t>(r.ax), static_cast<uint8_t>(r.ax >> 8)};
}

// Out of line, as set_break_checking and write_stdout are: their calls then
// read alike, and DL07.COM packs smaller than with their bodies inlined.
__attribute__((noinline)) uint16_t device_info(uint16_t handle) {
    Registers r{0x4400, handle, 0, 0};
    return dos_call(r) ? 0 : r.dx;
}

bool break_checking() {
    Registers r{0x3300, 0, 0, 0};
    dos_call(r);
    return (r.dx & 0xFF) != 0;
}

__attribute__((noinline)) void set_break_checking(bool on) {
    Registers r{0x3301, 0, 0, on ? uint16_t{1} : uint16_t{0}};
    dos_call(r);
}

// Code FFh would ask function 06h for input instead; the program's texts
// hold none below 20h and its reports none above 7Eh.
void direct_console_output(uint8_t character) {
    Registers r{0x0600, 0, 0, character};
    dos_call(r);
}

__attribute__((noinline)) void write_stdout(const uint8_t* bytes, uint16_t length) {
    Registers r{0x4000, 1, length, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(bytes))};
    dos_call(r);
}

void flush_keyboard_and_wait_key() {
    Registers r{0x0C07, 0, 0, 0};
    dos_call(r);
}

void exit(uint8_t code) {
    give_back::timer();
    give_back::keyboard();
    if (version().major == 0) {
        // DOS 1 knows no exit code; int 20h needs CS at the PSP, as in every .COM.
        asm volatile("int $0x20");
    }
    Registers r{static_cast<uint16_t>(0x4C00 | code), 0, 0, 0};
    dos_call(r);
    __builtin_unreachable();
}

}  // namespace pc::dos
