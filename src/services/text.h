// Texts: length-counted strings of code page 437 bytes.
#pragma once
#include <stdint.h>

struct Text {
    const uint8_t* bytes;
    uint16_t length;
};

// The one-character text of `code`, 0 to 255; any other code is error 5.
Text char_text(int16_t code);

// Sets up the storage that holds the program's texts at run time (error 7
// when DOS cannot give it).
void reserve_text_storage();
