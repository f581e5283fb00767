// The synthesizer's functions in the page, which carries no C library
// mathematics: correctly rounded, and rounded as the build machine's C
// library rounds them where that differs.
#include <string.h>

#include "host/sound/synth_math.h"
#include "host/web/c_library_roundings.h"
#include "host/web/rounded_math.h"

namespace host::web {

double as_c_library_rounds(const CLibraryRoundings& roundings, double x, double value) {
    int low = 0, high = roundings.count;
    while (low < high) {
        int middle = (low + high) / 2;
        if (roundings.arguments[middle] < x) low = middle + 1;
        else high = middle;
    }
    if (low == roundings.count || roundings.arguments[low] != x) return value;
    // Both results have the same sign, so their bit patterns, read as
    // integers, are that many ulps apart.
    int64_t bits;
    memcpy(&bits, &value, sizeof bits);
    bits += roundings.ulps[low];
    memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace host::web

namespace host::sound::synth_math {

double sin(double x) { return web::as_c_library_rounds(web::sin_roundings, x, web::rounded::sin(x)); }
double cos(double x) { return web::as_c_library_rounds(web::cos_roundings, x, web::rounded::cos(x)); }
double tan(double x) { return web::as_c_library_rounds(web::tan_roundings, x, web::rounded::tan(x)); }
double atan(double x) { return web::as_c_library_rounds(web::atan_roundings, x, web::rounded::atan(x)); }
double exp(double x) { return web::as_c_library_rounds(web::exp_roundings, x, web::rounded::exp(x)); }

}  // namespace host::sound::synth_math
