// CLOCK.COM hh mm ss cc FILE: from now on DOS's time of day (function 2Ch)
// reads hh:mm:ss.cc, on any emulator, however long a program takes to get
// there (DL07 unpacks itself first): CLOCK stays resident and answers that
// function itself (clock_hook.S). The reading a program then gets goes to
// FILE as "hh mm ss cc".
// CLOCK.COM FILE: only the reading, to see what a program started next gets.
#include "dos/real_mode.h"
#include "dos_output.h"
#include "interrupt_vectors.h"
#include "pc/dos.h"

extern "C" {
void clock_hook();
[[noreturn]] void stay_resident();
extern uint32_t dos_handler;
extern uint16_t fixed_reading[2];
}

namespace {

char two_digits[3];

const char* decimal(uint8_t value) {
    two_digits[0] = static_cast<char>('0' + value / 10);
    two_digits[1] = static_cast<char>('0' + value % 10);
    return two_digits;
}

void fix_clock(const char*& arguments) {
    uint8_t hours = tests::dos_output::take_number(arguments);
    uint8_t minutes = tests::dos_output::take_number(arguments);
    uint8_t seconds = tests::dos_output::take_number(arguments);
    uint8_t hundredths = tests::dos_output::take_number(arguments);
    fixed_reading[0] = static_cast<uint16_t>(hours << 8 | minutes);
    fixed_reading[1] = static_cast<uint16_t>(seconds << 8 | hundredths);
    dos_handler = tests::interrupt_vectors::get(0x21);
    tests::interrupt_vectors::set(0x21,
                                  tests::interrupt_vectors::far_pointer(dos::real_mode::code_segment(), clock_hook));
}

}  // namespace

extern "C" [[noreturn]] void dos_program_main() {
    const char* arguments = tests::dos_output::command_tail();
    bool fixing = *arguments >= '0' && *arguments <= '9';
    if (fixing) fix_clock(arguments);
    pc::dos::TimeOfDay now = pc::dos::time_of_day();

    uint16_t file = tests::dos_output::create(arguments);
    const uint8_t fields[4] = {now.hours, now.minutes, now.seconds, now.hundredths};
    static const char separator[] = " ";
    for (int i = 0; i < 4; ++i) {
        tests::dos_output::write(file, dos::real_mode::code_segment(),
                                 static_cast<uint16_t>(reinterpret_cast<uintptr_t>(decimal(fields[i]))), 2);
        if (i < 3)
            tests::dos_output::write(file, dos::real_mode::code_segment(),
                                     static_cast<uint16_t>(reinterpret_cast<uintptr_t>(separator)), 1);
    }
    tests::dos_output::close(file);
    if (fixing) stay_resident();
    pc::dos::exit(0);
}
