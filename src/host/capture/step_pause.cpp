/*
 * Counts the calls to step() and raises SIGSTOP on the one whose number the environment gives.
 */
#include "host/capture/step_pause.h"

#include <signal.h>

#include <cstdlib>

namespace host::capture {

namespace {

long step_to_pause_at() {
    const char* value = std::getenv("DL07_CAPTURE_PAUSE_AT_STEP");
    if (value == nullptr || *value == '\0') return 0;
    char* end = nullptr;
    long step = std::strtol(value, &end, 10);
    // Trailing characters, as in "12x", or a number below 1 give 0: no pause.
    return *end == '\0' && step > 0 ? step : 0;
}

}  // namespace

void step() {
    static const long pause_at = step_to_pause_at();
    static long steps = 0;
    if (pause_at != 0 && ++steps == pause_at) ::raise(SIGSTOP);
}

}  // namespace host::capture
