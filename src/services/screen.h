// Screen services: display modes, the text grid and cursor, colours, the
// palette, and the timed key wait. Every invalid argument is error 5.
#pragma once
#include <stdint.h>

#include "services/text.h"

void clear_screen();
void hide_key_line();
void set_colour(int16_t foreground);
void set_colour(int16_t foreground, int16_t background);
void locate(int16_t row, int16_t column);
void print_text(Text text);
void print_line(Text text);
// 0: the colour text mode (40 columns when entered from a 40-column mode); 13: 320x200x256.
void set_screen_mode(int16_t mode);
// value = red + 256 * green + 65536 * blue, each 0 to 63.
void set_palette(int16_t entry, int32_t value);
// Waits 18 * seconds + (seconds + 2) / 5 system clock ticks, or until a key
// goes down; 0 waits for a key alone.
void sleep_or_key(int16_t seconds);

// Start-up and end of run.
void capture_display();        // the display state found at start
void install_keyboard_hook();  // notices keys going down, reads none
void restore_keyboard_hook();
void restore_display();  // the display state found at start, set again
