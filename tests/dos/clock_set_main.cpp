// CLOCK.COM hh mm ss cc FILE: sets the system clock's tick count to the
// reading given, just after a tick, so that a program started next reads the
// time of day within the same tick; the reading DOS then gives (function
// 2Ch) goes to FILE as "hh mm ss cc".
// CLOCK.COM FILE: only the reading, to see what a program started next gets.
#include "dos/real_mode.h"
#include "dos_output.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/timer.h"

namespace {

char two_digits[3];

const char* decimal(uint8_t value) {
    two_digits[0] = static_cast<char>('0' + value / 10);
    two_digits[1] = static_cast<char>('0' + value % 10);
    return two_digits;
}

void set_clock(const char*& arguments) {
    uint32_t hours = dos_output::take_number(arguments);
    uint32_t minutes = dos_output::take_number(arguments);
    uint32_t seconds = dos_output::take_number(arguments);
    uint32_t hundredths = dos_output::take_number(arguments);
    uint32_t whole_seconds = (hours * 60 + minutes) * 60 + seconds;
    // 1193180 / 65536 = 18 + 13532 / 65536 ticks a second, kept within 32
    // bits; the fraction rounded up, so that DOS's conversion back does not
    // fall a hundredth short.
    uint32_t scaled = whole_seconds * 13532;
    uint32_t ticks = whole_seconds * 18 + scaled / 65536 +
                     ((scaled % 65536) * 100 + hundredths * 1193180 + 6553599) / 6553600;

    uint32_t before = pc::timer::system_ticks();
    while (pc::timer::system_ticks() == before) pc::cpu::halt();
    asm volatile("int $0x1a" : : "a"(uint16_t{0x0100}), "c"(static_cast<uint16_t>(ticks >> 16)),
                 "d"(static_cast<uint16_t>(ticks))
                 : "cc");
}

}  // namespace

extern "C" [[noreturn]] void dos_program_main() {
    const char* arguments = dos_output::command_tail();
    if (*arguments >= '0' && *arguments <= '9') set_clock(arguments);
    pc::dos::TimeOfDay now = pc::dos::time_of_day();

    uint16_t file = dos_output::create(arguments);
    const uint8_t fields[4] = {now.hours, now.minutes, now.seconds, now.hundredths};
    static const char separator[] = " ";
    for (int i = 0; i < 4; ++i) {
        dos_output::write(file, real_mode::code_segment(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(decimal(fields[i]))), 2);
        if (i < 3)
            dos_output::write(file, real_mode::code_segment(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(separator)), 1);
    }
    dos_output::close(file);
    pc::dos::exit(0);
}
