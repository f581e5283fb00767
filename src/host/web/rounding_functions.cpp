// The C library's round and lround for the page, which carries no C library
// mathematics, in a few instructions.
#include "host/web/rounding.h"

extern "C" double round(double x) { return host::web::round_half_away(x); }

extern "C" long lround(double x) { return static_cast<long>(host::web::round_half_away(x)); }
