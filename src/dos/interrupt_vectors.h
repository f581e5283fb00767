// Interrupt vectors through DOS (functions 35h and 25h), as far pointers
// segment << 16 | offset.
#pragma once
#include <stdint.h>

namespace interrupt_vectors {

// The offset is cut to 16 bits, so the code must lie within the first 64 KiB of its segment.
inline uint32_t far_pointer(uint16_t segment, void (*code)()) {
    return static_cast<uint32_t>(segment) << 16 | static_cast<uint16_t>(reinterpret_cast<uintptr_t>(code));
}

inline uint32_t get(uint8_t vector) {
    uint16_t segment, offset;
    // DOS answers in ES:BX; ES is copied out before the pop restores it.
    asm volatile("pushw %%es\n\tint $0x21\n\tmov %%es, %1\n\tpopw %%es"
                 : "=b"(offset), "=d"(segment) : "a"(uint16_t{0x3500} | vector) : "memory");
    return static_cast<uint32_t>(segment) << 16 | offset;
}

inline void set(uint8_t vector, uint32_t handler) {
    // DS holds the handler's segment only during the call, since the compiler expects it
    // unchanged.
    asm volatile("pushw %%ds\n\tmov %2, %%ds\n\tint $0x21\n\tpopw %%ds"
                 : : "a"(uint16_t{0x2500} | vector), "d"(static_cast<uint16_t>(handler)),
                   "r"(static_cast<uint16_t>(handler >> 16)) : "memory");
}

}  // namespace interrupt_vectors
