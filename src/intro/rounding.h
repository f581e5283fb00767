// Conversions of floating-point values to integers: floor where it is asked
// for, otherwise the nearest integer with ties to the even one.
#pragma once
#include <stdint.h>

inline float floor_float(float x) {
    auto whole = static_cast<float>(static_cast<int32_t>(x));
    return whole > x ? whole - 1.0f : whole;
}

inline int32_t round_to_even(float x) {
    float below = floor_float(x);
    float fraction = x - below;
    auto result = static_cast<int32_t>(below);
    if (fraction > 0.5f || (fraction == 0.5f && (result & 1) != 0)) ++result;
    return result;
}
