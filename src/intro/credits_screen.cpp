#include "intro/intro.h"
#include "intro/single_formulas.h"
#include "services/screen.h"
#include "size_choices.h"

namespace {

constexpr int16_t credits_colour = 250;
constexpr float darkest = 0.0f;
constexpr float brightest = 63.0f;
constexpr float step_up = 1.0f;
constexpr float step_down = -1.0f;
constexpr float first_pass = 1.0f;
constexpr float last_pass = 500.0f;

// A space in a line is the zero code: the line's own words are made from
// their character codes, the spaces from the shared one-space text.
const uint8_t art_line[11] = {'A', 'r', 't', 0, 'B', 'y', 0, 'r', '4', 'z', 'k'};
const uint8_t code_line[12] = {'C', 'o', 'd', 'e', 'd', 0, 'B', 'y', 0, 'N', 'e', 'B'};

// A fade step lasts as long as the machine takes for these passes.
void delay_loop() {
    volatile float counter = first_pass;
    while (counter <= last_pass) counter = counter + step_up;
}

// One step of either fade: the level on screen, then the step's delay.
OUT_OF_LINE_FOR_SIZE void show_level(float level) {
    set_palette(credits_colour, round_to_even(level));
    delay_loop();
}

}  // namespace

void show_credits() {
    set_screen_mode(13);
    clear_screen();
    set_colour(credits_colour);
    locate(10, 15);
    print_code_line(art_line, sizeof art_line);
    locate(12, 15);
    print_code_line(code_line, sizeof code_line);

    volatile float level = darkest;
    while (level <= brightest) {
        show_level(level);
        level = level + step_up;
    }
    sleep_or_key(2);
    level = brightest;
    while (level >= darkest) {
        show_level(level);
        level = level + step_down;
    }
    set_screen_mode(0);
}
