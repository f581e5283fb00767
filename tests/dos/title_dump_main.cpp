// TITLE.COM hh mm ss cc FILE: the title screen for that clock reading, after
// the program's own start-up; its 80x25 text memory (character and
// attribute bytes, as the adapter holds them) goes to FILE.
#include "app/program_run.h"
#include "dos_output.h"
#include "fixed_clock.h"
#include "intro/intro.h"

extern "C" [[noreturn]] void dos_program_main() {
    const char* arguments = tests::dos_output::command_tail();
    pc::dos::TimeOfDay& t = tests::fixed_clock::reading;
    t.hours = tests::dos_output::take_number(arguments);
    t.minutes = tests::dos_output::take_number(arguments);
    t.seconds = tests::dos_output::take_number(arguments);
    t.hundredths = tests::dos_output::take_number(arguments);

    start_services();
    title_screen();

    uint16_t file = tests::dos_output::create(arguments);
    tests::dos_output::write(file, 0xB800, 0, 80 * 25 * 2);
    tests::dos_output::close(file);
    end_program();
}
