#include "intro/intro.h"
#include "intro/single_formulas.h"
#include "services/screen.h"

int16_t art_colour = 0;

namespace {

constexpr int16_t first_logo_row = 5;
constexpr uint8_t dot_code = 249;

const uint8_t indent_bytes[30] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                  ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
const Text indent_text = {indent_bytes, sizeof indent_bytes};
const Text empty_text = {nullptr, 0};

// The product name's letters and digits, each written as its own character.
const uint8_t first_word[4] = {'D', 'u', 's', 'k'};
const uint8_t second_word[7] = {'L', 'a', 'n', 't', 'e', 'r', 'n'};
const uint8_t digits[2] = {'0', '7'};

// Inlined at its three calls: DL07.COM packs smaller so than with one copy.
__attribute__((always_inline)) inline void print_characters(const uint8_t* codes, int count) {
    for (int i = 0; i < count; ++i) print_text(char_text(codes[i]));
}

}  // namespace

const uint8_t one_space_byte = ' ';
const Text one_space_text = {&one_space_byte, 1};

void print_centred(int16_t row, Text text) {
    locate(row, static_cast<int16_t>(centred_column<float>(text.length)));
    print_text(text);
}

int16_t draw_art_colour() {
    seed_random(static_cast<double>(seconds_since_midnight()));
    return static_cast<int16_t>(art_colour_of(random_unit()));
}

void title_screen() {
    art_colour = draw_art_colour();

    clear_screen();
    hide_key_line();
    set_colour(art_colour);

    print_line(empty_text);
    print_line(empty_text);
    for (int16_t n = 0; n < 16; ++n) print_centred(static_cast<int16_t>(first_logo_row + n), {logo_rows[n], 56});
    print_line(empty_text);
    print_line(empty_text);
    print_line(empty_text);

    print_text(indent_text);
    print_text(char_text(dot_code));
    print_text(one_space_text);
    print_characters(first_word, 4);
    print_text(one_space_text);
    print_characters(second_word, 7);
    print_text(one_space_text);
    print_characters(digits, 2);
    print_text(one_space_text);
    print_line(char_text(dot_code));
}

void reset_intro_variables() {
    art_colour = 0;
    random_state = 0x050000;
}
