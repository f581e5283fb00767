// Reaching real-mode memory outside the program's segment, I/O ports and
// the BIOS and DOS from the 32-bit code that -m16 emits. Offsets are handed
// to the processor as 32-bit registers with the upper half zero, or, where
// the compiler knows them, as the instruction's own displacement.
#pragma once
#include <stdint.h>

namespace dos::real_mode {

// FS is free for these: the compiled code never uses it, and the interrupt
// stubs save it. A segment goes into its register through the stack, so that
// a constant one is pushed as it is: shorter than loading a 32-bit register
// with it first.
// clang-format off
inline uint8_t peek8(uint16_t segment, uint16_t offset) {
    uint8_t value;
    if (__builtin_constant_p(offset))
        asm volatile("pushw %w1\n\tpopw %%fs\n\tmovb %%fs:%c2, %0" : "=q"(value) : "ri"(segment), "i"(offset));
    else
        asm volatile("pushw %w1\n\tpopw %%fs\n\tmovb %%fs:(%2), %0" : "=q"(value) : "ri"(segment), "r"(uint32_t{offset}));
    return value;
}
inline uint32_t peek32(uint16_t segment, uint16_t offset) {
    uint32_t value;
    if (__builtin_constant_p(offset))
        asm volatile("pushw %w1\n\tpopw %%fs\n\tmovl %%fs:%c2, %0" : "=r"(value) : "ri"(segment), "i"(offset));
    else
        asm volatile("pushw %w1\n\tpopw %%fs\n\tmovl %%fs:(%2), %0" : "=r"(value) : "ri"(segment), "r"(uint32_t{offset}));
    return value;
}
inline void poke8(uint16_t segment, uint16_t offset, uint8_t value) {
    if (__builtin_constant_p(offset))
        asm volatile("pushw %w0\n\tpopw %%fs\n\tmovb %2, %%fs:%c1" : : "ri"(segment), "i"(offset), "q"(value) : "memory");
    else
        asm volatile("pushw %w0\n\tpopw %%fs\n\tmovb %2, %%fs:(%1)" : : "ri"(segment), "r"(uint32_t{offset}), "q"(value) : "memory");
}
inline void poke16(uint16_t segment, uint16_t offset, uint16_t value) {
    if (__builtin_constant_p(offset))
        asm volatile("pushw %w0\n\tpopw %%fs\n\tmovw %2, %%fs:%c1" : : "ri"(segment), "i"(offset), "r"(value) : "memory");
    else
        asm volatile("pushw %w0\n\tpopw %%fs\n\tmovw %2, %%fs:(%1)" : : "ri"(segment), "r"(uint32_t{offset}), "r"(value) : "memory");
}
inline void poke32(uint16_t segment, uint16_t offset, uint32_t value) {
    if (__builtin_constant_p(offset))
        asm volatile("pushw %w0\n\tpopw %%fs\n\tmovl %2, %%fs:%c1" : : "ri"(segment), "i"(offset), "r"(value) : "memory");
    else
        asm volatile("pushw %w0\n\tpopw %%fs\n\tmovl %2, %%fs:(%1)" : : "ri"(segment), "r"(uint32_t{offset}), "r"(value) : "memory");
}

// `count` units of `unit_bytes` (1 or 2) set to `value` from segment:offset.
inline void fill8(uint16_t segment, uint16_t offset, uint16_t count, uint8_t value) {
    uint32_t di = offset, cx = count;
    asm volatile("pushw %%es\n\tpushw %w3\n\tpopw %%es\n\trep stosb\n\tpopw %%es"
                 : "+D"(di), "+c"(cx) : "a"(value), "ri"(segment) : "memory");
}
inline void fill16(uint16_t segment, uint16_t offset, uint16_t count, uint16_t value) {
    uint32_t di = offset, cx = count;
    asm volatile("pushw %%es\n\tpushw %w3\n\tpopw %%es\n\trep stosw\n\tpopw %%es"
                 : "+D"(di), "+c"(cx) : "a"(value), "ri"(segment) : "memory");
}
// Forward copies inside one segment; safe for overlapping ranges when dst < src.
inline void copy8(uint16_t segment, uint16_t dst, uint16_t src, uint16_t count) {
    uint32_t di = dst, si = src, cx = count;
    asm volatile("pushw %%ds\n\tpushw %%es\n\tpushw %w3\n\tpopw %%es\n\tpushw %%es\n\tpopw %%ds\n\trep movsb\n\tpopw %%es\n\tpopw %%ds"
                 : "+D"(di), "+S"(si), "+c"(cx) : "ri"(segment) : "memory");
}
inline void copy16(uint16_t segment, uint16_t dst, uint16_t src, uint16_t count) {
    uint32_t di = dst, si = src, cx = count;
    asm volatile("pushw %%ds\n\tpushw %%es\n\tpushw %w3\n\tpopw %%es\n\tpushw %%es\n\tpopw %%ds\n\trep movsw\n\tpopw %%es\n\tpopw %%ds"
                 : "+D"(di), "+S"(si), "+c"(cx) : "ri"(segment) : "memory");
}
// clang-format on

inline void out8(uint16_t port, uint8_t value) { asm volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }
inline uint8_t in8(uint16_t port) {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

// Keeps interrupts off for the life of the guard, then puts the interrupt
// flag back as it was.
class InterruptsOff {
public:
    InterruptsOff() { asm volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(flags_) : : "memory"); }
    ~InterruptsOff() { asm volatile("pushl %0\n\tpopfl" : : "r"(flags_) : "memory", "cc"); }
    InterruptsOff(const InterruptsOff&) = delete;
    InterruptsOff& operator=(const InterruptsOff&) = delete;

private:
    uint32_t flags_;
};

inline uint16_t code_segment() {
    uint16_t cs;
    asm("mov %%cs, %0" : "=r"(cs));
    return cs;
}

// The registers a DOS call takes and gives back. Calls that need ES, DS or
// BP set them in their own asm.
struct Registers {
    uint16_t ax, bx, cx, dx;
};

// Returns the carry flag, which DOS sets on failure.
inline bool dos_call(Registers& r) {
    bool carry;
    asm volatile("int $0x21" : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(carry) : : "memory");
    return carry;
}

}  // namespace dos::real_mode
