// The intro's single-precision formulas, written once for any type that
// computes as an IEEE 754 single does: the program computes them in float,
// and the tests also run them on the coprocessor-free arithmetic of the DOS
// build, for every value the program can meet.
#pragma once
#include <stdint.h>

// floor, towards minus infinity, where a formula asks for it.
template <typename Single>
Single floor_single(Single x) {
    auto whole = Single(static_cast<int32_t>(x));
    return whole > x ? whole - Single(1) : whole;
}

// Every other conversion to an integer: the nearest, ties to the even one.
// Adding 1.5 * 2^23 leaves a single no bits below the units, so that one
// addition rounds x, ties to even, for every |x| below 2^22 (all the
// program converts: colours, columns and fade levels); taking it away
// again is exact.
template <typename Single>
int32_t round_to_even(Single x) {
    const auto no_fraction = Single(12582912);
    return static_cast<int32_t>((x + no_fraction) - no_fraction);
}

// The clock value: hundredths are exact in a single, so one division
// rounds the quotient itself, to the single nearest N / 100, ties to even.
template <typename Single>
Single clock_seconds(int32_t hundredths) {
    return Single(hundredths) / Single(100);
}

// The random state (24 bits) as a fraction of 2^24: exact.
template <typename Single>
Single unit_of_state(uint32_t state) {
    return Single(state) / Single(16777216);
}

// floor(r * 14) + 1: r * 14 is exact, so the colour is 1 to 14.
template <typename Single>
int32_t art_colour_of(Single r) {
    return round_to_even(floor_single(r * Single(14)) + Single(1));
}

// 41 - L / 2: even lengths centre exactly, odd ones round to the even column.
template <typename Single>
int32_t centred_column(uint16_t length) {
    return round_to_even(Single(41) - Single(static_cast<int32_t>(length)) / Single(2));
}
