/*
 * Brings the services up before the introduction and takes them down after it. A failure raised
 * while the program runs also leaves through end_program, where error_number, still set, brings up
 * the return prompt.
 */
#include "app/program_run.h"
#include "app/return_prompt.h"
#include "intro/intro.h"
#include "services/console.h"
#include "services/dos_session.h"
#include "services/failure.h"
#include "services/music.h"
#include "services/screen.h"
#include "services/text.h"

const ModuleRecord module_record = {{'D', 'L', '0', '7', ' ', ' ', ' ', ' '}};
uint16_t error_number = 0;

void start_services() {
    DosVersion version = dos_version();
    if (version.major < 2) return_to_dos(0);
    error_number = 0;
    reset_intro_variables();
    // For this number raise_error exits straight to DOS, so nothing is restored that was not yet
    // captured.
    if (version.major == 2 && version.minor < 10) raise_error(error::requires_dos_2_10);
    capture_display();
    detect_console_redirection();
    save_and_disable_break_checking();
    reserve_note_queue();
    reserve_text_storage();
    start_music_player();
    install_keyboard_hook();
}

void end_program() {
    stop_music_player();
    if (error_number != 0) run_return_prompt();
    restore_display();
    restore_keyboard_hook();
    restore_break_checking();
    return_to_dos(0);
}
