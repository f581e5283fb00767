// Rounding to the nearest whole number, halves away from zero, exactly as
// the C library's round does: x less its whole part is exact for every
// double, so the comparison with one half decides rightly.
#pragma once

namespace host::web {

inline double round_half_away(double x) {
    double whole = __builtin_trunc(x);
    return __builtin_fabs(x - whole) >= 0.5 ? whole + __builtin_copysign(1.0, x) : whole;
}

}  // namespace host::web
