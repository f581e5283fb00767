// CREDITS.COM FILE: the credits screen after the program's own start-up.
// When the hold begins (the first reading of the system clock, which only
// the hold takes), the mode-13h framebuffer and the 256 DAC entries go to
// FILE: 64000 pixel bytes, then red, green, blue of each entry.
#include "app/program_run.h"
#include "dos/real_mode.h"
#include "dos_output.h"
#include "intro/intro.h"
#include "pc/timer.h"

namespace {
const char* dump_name = nullptr;
uint8_t dac[256 * 3];

void dump_hold() {
    for (int i = 0; i < 256 * 3; ++i) {
        if (i == 0) dos::real_mode::out8(0x3C7, 0);
        dac[i] = dos::real_mode::in8(0x3C9);
    }
    uint16_t file = tests::dos_output::create(dump_name);
    tests::dos_output::write(file, 0xA000, 0, 320 * 200);
    tests::dos_output::write(file, dos::real_mode::code_segment(),
                             static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dac)), sizeof dac);
    tests::dos_output::close(file);
}
}  // namespace

uint32_t pc::timer::system_ticks() {
    if (dump_name != nullptr) {
        dump_hold();
        dump_name = nullptr;
    }
    return dos::real_mode::peek32(0x0040, 0x006C);
}

extern "C" [[noreturn]] void dos_program_main() {
    dump_name = tests::dos_output::command_tail();
    start_services();
    show_credits();
    end_program();
}
