// The processor as a real-mode program reaches it.
#include "dos/real_mode.h"
#include "pc/cpu.h"

namespace pc::cpu {

void disable_interrupts() { asm volatile("cli" ::: "memory"); }
void enable_interrupts() { asm volatile("sti" ::: "memory"); }
// STI takes effect after the next instruction, so an interrupt that is
// already pending wakes the HLT instead of slipping in before it.
void halt() { asm volatile("sti\n\thlt" ::: "memory"); }
// The DOS build does its floating point in integer registers (soft_float/),
// so no coprocessor state is ever left half done.
void reset_floating_point() {}

// Return addresses are 32-bit offsets into the one segment the program
// lives in, with the upper half zero.
CodeLocation code_location(const void* return_address) {
    return {::dos::real_mode::code_segment(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(return_address))};
}

}  // namespace pc::cpu
