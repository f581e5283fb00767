// The elementary functions the synthesizer designs its step table and its
// filter with, called through here so that a build can bring its own: dl07
// and dl07-capture take the C library's, the web page (which carries no C
// library mathematics) its own, made to give the very same values.
#pragma once

namespace host::sound::synth_math {

double sin(double x);
double cos(double x);
double tan(double x);
double atan(double x);
double exp(double x);

}  // namespace host::sound::synth_math
