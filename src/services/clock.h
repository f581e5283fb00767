// The time of day as DOS keeps it.
#pragma once
#include <stdint.h>

struct ClockReading {
    uint8_t hours;       // 0..23
    uint8_t minutes;     // 0..59
    uint8_t seconds;     // 0..59
    uint8_t hundredths;  // 0..99
};
ClockReading read_clock();
