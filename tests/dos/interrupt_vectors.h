// Interrupt vectors, as far pointers segment << 16 | offset, for the test
// programs that look at the vectors the program takes over and gives back.
//
// They are read and written in the vector table itself, as the DOS layer's
// timer and keyboard code does, rather than through DOS (functions 35h and
// 25h), so that a test sees exactly what that code left there.
#pragma once
#include <stdint.h>

#include "dos/real_mode.h"

namespace tests::interrupt_vectors {

inline uint32_t far_pointer(uint16_t segment, void (*code)()) {
    return static_cast<uint32_t>(segment) << 16 | static_cast<uint16_t>(reinterpret_cast<uintptr_t>(code));
}

inline uint32_t get(uint8_t vector) { return dos::real_mode::peek32(0, static_cast<uint16_t>(vector * 4)); }

// One 32-bit store, with interrupts off for it, so that no interrupt can
// find half a pointer.
inline void set(uint8_t vector, uint32_t handler) {
    dos::real_mode::InterruptsOff guard;
    dos::real_mode::poke32(0, static_cast<uint16_t>(vector * 4), handler);
}

}  // namespace tests::interrupt_vectors
