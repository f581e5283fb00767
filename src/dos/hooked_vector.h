// An interrupt vector the program takes over and gives back: the timer's and
// the keyboard's. The system's own handler stays where the stub that now
// owns the vector finds it, so that the stub can chain to it.
#pragma once
#include <stdint.h>

struct HookedVector {
    uint8_t number;
    uint32_t& system_handler;  // far pointer, read by the interrupt stub
    bool hooked;
};

// Points the vector at `stub` (once; later calls change nothing).
void hook(HookedVector& vector, void (*stub)());
// Gives the system its own handler back, if the vector is hooked.
void unhook(HookedVector& vector);
