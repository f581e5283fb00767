// The time of day as DOS keeps it.
#pragma once
#include "pc/dos.h"

// Hours 0..23, minutes and seconds 0..59, hundredths 0..99.
using ClockReading = pc::dos::TimeOfDay;
ClockReading read_clock();
