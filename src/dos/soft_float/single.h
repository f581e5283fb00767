// Single-precision arithmetic in integer registers, for a 386 without a
// maths coprocessor: IEEE 754 binary32 values held as their bit patterns,
// each result rounded to the nearest, ties to even, as the coprocessor
// rounds. Zeros and normal numbers only: the program meets no infinity, no
// NaN and no subnormal, and no result of its arithmetic overflows or
// underflows.
#pragma once
#include <stdint.h>

namespace soft_float {

using Bits = uint32_t;

Bits from_int(int32_t value);
Bits from_unsigned(uint32_t value);
// Towards zero, as a C++ conversion; the value must fit.
int32_t to_int(Bits value);

Bits add(Bits a, Bits b);
Bits subtract(Bits a, Bits b);
Bits multiply(Bits a, Bits b);
Bits divide(Bits a, Bits b);  // b is not zero

// -1, 0 or 1 as a is below, equal to or above b; -0 equals +0.
int compare(Bits a, Bits b);

// The binary64 bit pattern of the same value (exact).
uint64_t widen(Bits value);

}  // namespace soft_float
