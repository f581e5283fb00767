/*
 * Hands on the DOS time of day unchanged as a clock reading.
 */
#include "services/clock.h"

ClockReading read_clock() { return pc::dos::time_of_day(); }
