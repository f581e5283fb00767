// The C library's rounding to the nearest whole number, halves away from
// zero, for the page, which carries no C library mathematics: as exact as
// the library's. x less its whole part is exact for every double.
extern "C" double round(double x) {
    double whole = __builtin_trunc(x);
    return __builtin_fabs(x - whole) >= 0.5 ? whole + __builtin_copysign(1.0, x) : whole;
}

extern "C" long lround(double x) { return static_cast<long>(round(x)); }
