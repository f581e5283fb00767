#include "app/program_run.h"
#include "services/console_output.h"
#include "services/dos_session.h"
#include "services/failure.h"
#include "services/service_entry.h"
#include "size_choices.h"

namespace {

const char* message_of(uint16_t number) {
    return number == error::illegal_function_call ? "Illegal function call"
           : number == error::out_of_memory       ? "Out of memory"
           : number == error::requires_dos_2_10   ? "Requires DOS 2.10 or later"
                                                  : "Unprintable error";
}

}  // namespace

// Inlined at each of its few callers, each of which passes a constant: the
// message and the report's shape are then chosen as the code is generated,
// which packs DL07.COM smaller than one copy that tests them at run time.
INLINED_FOR_SIZE_BEGIN
INLINED_FOR_SIZE void raise_error(uint16_t number) {
    error_number = number;
    CodeLocation location = last_call_site_location();
    drop_service_temporaries();

    write_console_line_end();
    write_console(message_of(number));
    bool found_at_start_up = number >= error::requires_dos_2_10;
    if (!found_at_start_up) {
        write_console(
            " in "
            "module ");
        write_console_bytes(module_record.module_name, sizeof module_record.module_name);
        write_console(" at address ");
        write_console_location(location.segment, location.offset);
    }
    write_console_line_end();

    if (found_at_start_up) return_to_dos(0);
    end_program();
}
INLINED_FOR_SIZE_END
