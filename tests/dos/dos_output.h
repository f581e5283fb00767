// Small helpers the DOS test programs share: text to standard output,
// files on the test drive, the command tail.
#pragma once
#include <stdint.h>

namespace tests::dos_output {

void text(const char* s);
void hex(uint16_t value, int digits);
void line_end();

// The command tail from the PSP, without its leading blanks; NUL-terminated.
const char* command_tail();
// Reads a decimal number and skips the blanks after it.
uint8_t take_number(const char*& s);

// A new file (DOS functions 3Ch, 40h, 3Eh); writes from any segment. A
// failure ends the program with exit code 1, which the test reports.
uint16_t create(const char* name);
void write(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t length);
void close(uint16_t handle);

}  // namespace tests::dos_output
