#include "intro/intro.h"
#include "intro/single_formulas.h"
#include "services/screen.h"
#include "size_choices.h"

int16_t art_colour = 0;

namespace {

constexpr int16_t first_logo_row = 5;
constexpr uint8_t dot_code = 249;

const uint8_t indent_bytes[30] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                  ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
const Text indent_text = {indent_bytes, sizeof indent_bytes};
const Text empty_text = {nullptr, 0};

// The signature line after its indent: the product name's letters and
// digits between the dots, each written as its own character; a zero code
// stands for the one-space text.
const uint8_t signature_codes[19] = {dot_code, 0,   'D', 'u', 's', 'k', 0,   'L', 'a',     'n',
                                     't',      'e', 'r', 'n', 0,   '0', '7', 0,   dot_code};

}  // namespace

const uint8_t one_space_byte = ' ';
const Text one_space_text = {&one_space_byte, 1};

// One copy for the signature and both credit lines.
OUT_OF_LINE_FOR_SIZE void print_code_line(const uint8_t* codes, int count) {
    for (int i = 0; i < count; ++i) {
        Text piece = codes[i] == 0 ? one_space_text : char_text(codes[i]);
        if (i + 1 < count) print_text(piece);
        else print_line(piece);
    }
}

// Inlined into the logo's loop, which packs DL07.COM smaller.
INLINED_FOR_SIZE_BEGIN
INLINED_FOR_SIZE void print_centred(int16_t row, Text text) {
    locate(row, static_cast<int16_t>(centred_column<float>(text.length)));
    print_text(text);
}
INLINED_FOR_SIZE_END

int16_t draw_art_colour() {
    seed_random(widened(seconds_since_midnight()));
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
    print_code_line(signature_codes, sizeof signature_codes);
}

void reset_intro_variables() {
    art_colour = 0;
    random_state = 0x050000;
}
