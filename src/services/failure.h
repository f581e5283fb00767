// The failure entry of every service. The program run provides it (bound at
// link time); it reports the failure and ends the run, and never returns.
#pragma once
#include <stdint.h>

namespace error {
constexpr uint16_t illegal_function_call = 5;
constexpr uint16_t out_of_memory = 7;
constexpr uint16_t requires_dos_2_10 = 0x9800;
}  // namespace error

[[noreturn]] void raise_error(uint16_t error_number);

// Error 5, "Illegal function call": what every service raises for an
// argument it cannot take.
[[noreturn]] void refuse();
