/*
 * Runs the program from start to end, starting the theme twice before the credits.
 */
#include "app/program_run.h"
#include "intro/intro.h"
#include "services/music.h"

void intro_main() {
    start_services();
    title_screen();
    play_music(theme_tune);
    play_music(theme_tune);
    show_credits();
    end_program();
}
