/*
 * Remembers whether standard input and output are redirected, and the DOS break-checking setting
 * to put back later. Until detect_console_redirection has run, both handles count as not
 * redirected.
 */
#include "services/console.h"

#include "pc/dos.h"

namespace {
bool output_redirected = false;
bool input_redirected = false;
bool saved_break_checking = false;
bool break_checking_taken = false;

bool is_console(uint16_t handle, uint16_t console_bit) {
    uint16_t info = pc::dos::device_info(handle);
    // Both bits must be set, since for a disk file the low bits hold a drive number. A failed call
    // gives 0 and so counts as redirected.
    return (info & pc::dos::device_is_character) != 0 && (info & console_bit) != 0;
}
}  // namespace

void detect_console_redirection() {
    output_redirected = !is_console(1, pc::dos::device_is_console_output);
    input_redirected = !is_console(0, pc::dos::device_is_console_input);
}

bool stdout_redirected() { return output_redirected; }
bool stdin_redirected() { return input_redirected; }

void save_and_disable_break_checking() {
    saved_break_checking = pc::dos::break_checking();
    break_checking_taken = true;
    pc::dos::set_break_checking(false);
}

void restore_break_checking() {
    // Without a save, or on a second restore, there is no setting to put back.
    if (!break_checking_taken) return;
    pc::dos::set_break_checking(saved_break_checking);
    break_checking_taken = false;
}
