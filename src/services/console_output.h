// Failure reports go to standard output one character at a time through
// DOS direct console output, so they follow redirection.
#pragma once
#include <stdint.h>

#include "services/text.h"

void write_console(const char* text);
void write_console_bytes(const uint8_t* bytes, uint16_t length);
// SSSS:OOOO, in upper-case hexadecimal digits.
void write_console_location(uint16_t segment, uint16_t offset);
void write_console_line_end();

// Empties the keyboard buffer, then waits for one key, read without echo, so
// that no key typed earlier answers.
void wait_for_fresh_key();
