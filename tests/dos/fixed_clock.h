// A DOS clock that reads whatever the test program set, for the whole run.
#pragma once
#include "pc/dos.h"

namespace tests::fixed_clock {
extern pc::dos::TimeOfDay reading;
}
