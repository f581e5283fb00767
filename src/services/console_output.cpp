/*
 * Sends text, counted bytes and code addresses to DOS one character at a time, and waits for a
 * fresh key.
 */
#include "services/console_output.h"

#include "pc/dos.h"

void write_console(const char* text) {
    while (*text != '\0') pc::dos::direct_console_output(static_cast<uint8_t>(*text++));
}

// The length alone ends the output, so zero bytes are written too, unlike in write_console.
void write_console_bytes(const uint8_t* bytes, uint16_t length) {
    for (uint16_t i = 0; i < length; ++i) pc::dos::direct_console_output(bytes[i]);
}

// Both groups from one 32-bit value, its top digit rotated in at each step.
void write_console_location(uint16_t segment, uint16_t offset) {
    uint32_t value = uint32_t{segment} << 16 | offset;
    for (int i = 0; i < 8; ++i) {
        if (i == 4) pc::dos::direct_console_output(':');
        // 0x1234ABCD becomes 0x234ABCD1, so the digit 1 comes out first; the colon follows the
        // segment's four digits.
        value = value << 4 | value >> 28;
        uint8_t digit = static_cast<uint8_t>(value & 0xF);
        pc::dos::direct_console_output(static_cast<uint8_t>(digit < 10 ? '0' + digit : 'A' + digit - 10));
    }
}

void write_console_line_end() { write_console("\r\n"); }

void wait_for_fresh_key() { pc::dos::flush_keyboard_and_wait_key(); }
