// The DOS services the program uses.
#pragma once
#include <stdint.h>

namespace pc::dos {

struct Version {
    uint8_t major;
    uint8_t minor;
};
Version version() asm("pc_dos_version");

struct TimeOfDay {
    uint8_t hours;       // 0..23
    uint8_t minutes;     // 0..59
    uint8_t seconds;     // 0..59
    uint8_t hundredths;  // 0..99
};
TimeOfDay time_of_day() asm("pc_dos_time_of_day");

// A block of memory from DOS, reachable by a near pointer; null when DOS has
// too little. Given back when the program ends.
void* allocate(uint16_t bytes) asm("pc_dos_allocate");

// Device information word of a handle (IOCTL 4400h); 0 when the call fails.
constexpr uint16_t device_is_character = 0x0080;
constexpr uint16_t device_is_console_input = 0x0001;
constexpr uint16_t device_is_console_output = 0x0002;
uint16_t device_info(uint16_t handle) asm("pc_dos_device_info");

bool break_checking() asm("pc_dos_break_checking");
void set_break_checking(bool on) asm("pc_dos_set_break_checking");

// Function 06h: one character to standard output (follows redirection).
void direct_console_output(uint8_t character) asm("pc_dos_direct_console_output");
// Handle 1.
void write_stdout(const uint8_t* bytes, uint16_t length) asm("pc_dos_write_stdout");
// Empties the keyboard buffer, then waits for one key without echo.
void flush_keyboard_and_wait_key() asm("pc_dos_flush_keyboard_and_wait_key");

[[noreturn]] void exit(uint8_t code) asm("pc_dos_exit");

}  // namespace pc::dos
