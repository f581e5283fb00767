// Where the build machine's C library rounds one of the synthesizer's
// functions otherwise than the correctly rounded one (rounded_math.h), at
// an argument the synthesizer uses at the page's sample rates: there its
// value is the correctly rounded one moved by `ulps` units in the last
// place. Written at build time by roundings/, so that the page renders
// the very samples dl07-capture does.
#pragma once
#include <stdint.h>

namespace host::web {

struct CLibraryRoundings {
    const double* arguments;  // in increasing order
    const int8_t* ulps;
    int count;
};

extern const CLibraryRoundings sin_roundings, cos_roundings, tan_roundings, atan_roundings, exp_roundings;

// `value`, the correctly rounded result at `x`, as the C library rounds it.
double as_c_library_rounds(const CLibraryRoundings& roundings, double x, double value);

}  // namespace host::web
