// The intro sequence's own parts.
#pragma once
#include <stdint.h>

#include "services/text.h"

void title_screen();
void print_centred(int16_t row, Text text);
float seconds_since_midnight();
// Exact for zero and every normal single (the clock gives nothing else); on
// the bits, so that the DOS build needs no software conversion for it.
double widened(float value);
void seed_random(double value);
// Seeds from the clock and draws the art colour, 1 to 14.
int16_t draw_art_colour();
float random_unit();
extern uint32_t random_state;  // 24 bits
extern int16_t art_colour;

void show_credits();

extern const uint8_t logo_rows[16][56];
extern const uint8_t theme_tune_bytes[];
extern const Text theme_tune;

// Texts shared by the title and credits screens.
extern const Text one_space_text;
// Writes each code as its one-character text, a zero code as the one-space
// text, and ends the line after the last.
void print_code_line(const uint8_t* codes, int count);

// Sets every program variable to its start value.
void reset_intro_variables();
