// The processor: interrupts, halt, floating point, code addresses.
#pragma once
#include <stdint.h>

namespace pc::cpu {

void disable_interrupts() asm("pc_cpu_disable_interrupts");
void enable_interrupts() asm("pc_cpu_enable_interrupts");
// Enables interrupts and waits for the next one; returns once it has been served.
void halt() asm("pc_cpu_halt");

// Discards any half-done floating-point state.
void reset_floating_point() asm("pc_cpu_reset_floating_point");

struct CodeLocation {
    uint16_t segment;
    uint16_t offset;
};
// Where a return address lies in the program's code, as segment and offset.
CodeLocation code_location(const void* return_address) asm("pc_cpu_code_location");

}  // namespace pc::cpu
