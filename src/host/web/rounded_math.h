// The synthesizer's elementary functions for the page, which carries no C
// library mathematics: each worked out in double-double arithmetic and
// rounded once, to the double nearest the true value. The C library is
// mostly as exact; where the build machine's is not, c_library_roundings.h
// says so.
//
// sin, cos and tan reduce their argument by pi/2 held to 170 bits, which is
// enough for |x| < 2^20 (the synthesizer's stay below 50); exp is for
// |x| < 700.
#pragma once

namespace host::web::rounded {

double sin(double x);
double cos(double x);
double tan(double x);
double atan(double x);
double exp(double x);

}  // namespace host::web::rounded
