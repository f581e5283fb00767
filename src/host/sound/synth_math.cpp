// The C library's functions, for the programs that link it anyway.
#include "host/sound/synth_math.h"

#include <cmath>

namespace host::sound::synth_math {

double sin(double x) { return std::sin(x); }
double cos(double x) { return std::cos(x); }
double tan(double x) { return std::tan(x); }
double atan(double x) { return std::atan(x); }
double exp(double x) { return std::exp(x); }

}  // namespace host::sound::synth_math
