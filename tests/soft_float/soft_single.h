// The DOS build's software single as a number type, so that the intro's own
// formulas (intro/single_formulas.h) run on it exactly as on float.
#pragma once
#include <stdint.h>
#include <string.h>

#include "dos/soft_float/single.h"

// Holds nothing but the bit pattern; arithmetic goes through the dos::soft_float functions and
// never through the host's float. Compare the bits member where identity matters, since == works
// by value.
struct SoftSingle {
    dos::soft_float::Bits bits;

    static SoftSingle of_bits(dos::soft_float::Bits b) {
        // The constructors convert numbers, so a pattern can't be passed to one: SoftSingle(1) is
        // 1.0, not the pattern 1. The zero is only a placeholder.
        SoftSingle s{0};
        s.bits = b;
        return s;
    }
    static SoftSingle of(float f) {
        dos::soft_float::Bits b;
        memcpy(&b, &f, sizeof b);
        return of_bits(b);
    }
    // Explicit, so a formula has to write Single(1) and can't mix in a bare integer unnoticed.
    explicit SoftSingle(int32_t v) : bits(dos::soft_float::from_int(v)) {}
    explicit SoftSingle(uint32_t v) : bits(dos::soft_float::from_unsigned(v)) {}
    // Truncates towards zero, as the cast from float does.
    explicit operator int32_t() const { return dos::soft_float::to_int(bits); }

    friend SoftSingle operator+(SoftSingle a, SoftSingle b) { return of_bits(dos::soft_float::add(a.bits, b.bits)); }
    friend SoftSingle operator-(SoftSingle a, SoftSingle b) {
        return of_bits(dos::soft_float::subtract(a.bits, b.bits));
    }
    friend SoftSingle operator*(SoftSingle a, SoftSingle b) {
        return of_bits(dos::soft_float::multiply(a.bits, b.bits));
    }
    friend SoftSingle operator/(SoftSingle a, SoftSingle b) { return of_bits(dos::soft_float::divide(a.bits, b.bits)); }
    friend bool operator<(SoftSingle a, SoftSingle b) { return dos::soft_float::compare(a.bits, b.bits) < 0; }
    friend bool operator>(SoftSingle a, SoftSingle b) { return dos::soft_float::compare(a.bits, b.bits) > 0; }
    friend bool operator<=(SoftSingle a, SoftSingle b) { return dos::soft_float::compare(a.bits, b.bits) <= 0; }
    friend bool operator>=(SoftSingle a, SoftSingle b) { return dos::soft_float::compare(a.bits, b.bits) >= 0; }
    // By value: +0 equals -0 although their bits differ.
    friend bool operator==(SoftSingle a, SoftSingle b) { return dos::soft_float::compare(a.bits, b.bits) == 0; }
};

// The argument's type picks the overload: a double gives 64 bits, so a literal here needs its f
// suffix.
inline dos::soft_float::Bits bits_of(float f) {
    dos::soft_float::Bits b;
    memcpy(&b, &f, sizeof b);
    return b;
}

inline float float_of(dos::soft_float::Bits b) {
    float f;
    memcpy(&f, &b, sizeof f);
    return f;
}

inline uint64_t bits_of(double d) {
    uint64_t b;
    memcpy(&b, &d, sizeof b);
    return b;
}
