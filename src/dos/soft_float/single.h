// Single-precision arithmetic in integer registers, for a 386 without a
// maths coprocessor: IEEE 754 binary32 values held as their bit patterns,
// each result rounded to the nearest, ties to even, as the coprocessor
// rounds. Zeros and normal numbers only: the program meets no infinity, no
// NaN and no subnormal, and no result of its arithmetic overflows or
// underflows.
//
// Header only, so that the compiler's entry points (compiler_helpers.cpp)
// take the arithmetic in without a second call, and the native tests
// compile the very same lines. The one instruction written out, the
// division's, is the same in the 32-bit operand form on any x86 the
// tests run on.
#pragma once
#include <stdint.h>

namespace dos::soft_float {

using Bits = uint32_t;

namespace detail {

inline constexpr Bits sign_bit = 0x80000000;
inline constexpr Bits magnitude_bits = 0x7FFFFFFF;

// A value is written below as mantissa * 2^(exponent - 158): a mantissa with
// its leading one at bit 31 then has the exponent field of the result.

inline uint32_t biased_exponent(Bits value) { return value << 1 >> 24; }
// The 23 stored bits under the implicit one, that one at bit 31.
inline uint32_t mantissa_of(Bits value) { return value << 8 | sign_bit; }

// Normalises, then rounds away the low 8 bits: up above the half, to even
// on it. Any bit lost before must have been ORed into bit 0 (sticky), so
// that a half and a little more is not taken for a tie.
inline Bits round_and_pack(uint32_t mantissa, int32_t exponent, Bits sign) {
    if (mantissa == 0) return 0;
    // One place at a time: shorter code than counting the zeros first.
    while ((mantissa & sign_bit) == 0) {
        mantissa <<= 1;
        --exponent;
    }
    uint32_t kept = mantissa >> 8;
    // Up when the highest dropped bit is set and anything else tells the
    // half from a tie, or the tie goes up to an even kept.
    if ((mantissa & 0x80) != 0 && (mantissa & 0x17F) != 0) ++kept;
    // kept holds the implicit one, so the exponent goes in one below; a
    // carry out of the mantissa then moves into the exponent by itself.
    return sign + (static_cast<uint32_t>(exponent - 1) << 23) + kept;
}

}  // namespace detail

inline Bits from_unsigned(uint32_t value) { return detail::round_and_pack(value, 158, 0); }

inline Bits from_int(int32_t value) {
    Bits sign = static_cast<Bits>(value) & detail::sign_bit;
    return detail::round_and_pack(sign != 0 ? 0u - static_cast<Bits>(value) : static_cast<Bits>(value), 158, sign);
}

// Towards zero, as a C++ conversion; the value must fit.
inline int32_t to_int(Bits value) {
    // With its leading one at bit 31 the mantissa is worth 2^(exponent - 127)
    // times 2^31: one right shift drops the fraction, and below 1 the shift
    // would take more than all 32 bits.
    uint32_t shift = 158 - detail::biased_exponent(value);
    if (shift > 31) return 0;
    auto magnitude = static_cast<int32_t>(detail::mantissa_of(value) >> shift);
    return static_cast<int32_t>(value) < 0 ? -magnitude : magnitude;
}

inline Bits add(Bits a, Bits b) {
    using namespace detail;
    if ((a << 1) < (b << 1)) {
        Bits larger = b;
        b = a;
        a = larger;
    }
    // x + 0 is x; of two zeros, the sum is -0 only when both are.
    if ((b << 1) == 0) return (a << 1) != 0 ? a : (a & b);
    // Seven guard bits and a sticky bit keep the rounding exact, whatever
    // the cancellation; bit 31 is left free for the carry of a sum.
    uint32_t larger_mantissa = mantissa_of(a) >> 1;
    uint32_t smaller_mantissa = mantissa_of(b) >> 1;
    // One place at a time, each bit shifted out kept in bit 0: shorter
    // code than a mask for the sticky bit, and the smaller stops at that bit.
    for (uint32_t distance = biased_exponent(a) - biased_exponent(b); distance != 0; --distance)
        smaller_mantissa = smaller_mantissa >> 1 | (smaller_mantissa & 1);
    uint32_t mantissa = ((a ^ b) & sign_bit) != 0 ? larger_mantissa - smaller_mantissa
                                                  : larger_mantissa + smaller_mantissa;
    return round_and_pack(mantissa, static_cast<int32_t>(biased_exponent(a)) + 1, a & sign_bit);
}

inline Bits subtract(Bits a, Bits b) { return add(a, b ^ detail::sign_bit); }

namespace detail {

// Multiplication and division in one body: the same signs, zeros,
// mantissas and exponents, only the step in the middle differs.
// For a division, b is not zero.
inline Bits multiply_or_divide(Bits a, Bits b, bool divide) {
    Bits sign = (a ^ b) & sign_bit;
    if ((a << 1) == 0 || (b << 1) == 0) return sign;
    int32_t exponent = static_cast<int32_t>(biased_exponent(a)) +
                       (divide ? 127 - static_cast<int32_t>(biased_exponent(b))
                               : static_cast<int32_t>(biased_exponent(b)) - 126);
    uint32_t a_mantissa = mantissa_of(a);
    uint32_t b_mantissa = mantissa_of(b);
    // The leading bits in mantissa; what is left below them only decides
    // the sticky bit.
    uint32_t mantissa, rest;
    if (divide) {
        // The 386's own division of 64 bits by 32, a / 2 with 32 more
        // places over b: a quotient between 2^30 and 2^32, no overflow, and
        // far shorter than a loop for one quotient bit at a time.
        asm("divl %[divisor]" : "=a"(mantissa), "=d"(rest) : "a"(0), "d"(a_mantissa >> 1), [divisor] "rm"(b_mantissa));
    } else {
        uint64_t product = static_cast<uint64_t>(a_mantissa) * b_mantissa;
        mantissa = static_cast<uint32_t>(product >> 32);
        rest = static_cast<uint32_t>(product);
    }
    mantissa |= rest != 0;
    return round_and_pack(mantissa, exponent, sign);
}

}  // namespace detail

inline Bits multiply(Bits a, Bits b) { return detail::multiply_or_divide(a, b, false); }

// b is not zero.
inline Bits divide(Bits a, Bits b) { return detail::multiply_or_divide(a, b, true); }

// -1, 0 or 1 as a is below, equal to or above b; -0 equals +0.
inline int compare(Bits a, Bits b) {
    if (((a | b) << 1) == 0) return 0;  // two zeros
    // The bit patterns as signed integers: in the values' order, but for
    // two negatives the other way round.
    auto ia = static_cast<int32_t>(a), ib = static_cast<int32_t>(b);
    int order = ia < ib ? -1 : ia != ib;
    return (ia & ib) < 0 ? -order : order;
}

}  // namespace dos::soft_float
