/*
 * Answers clock calls from a stored reading, so time stands still.
 */
#include "fixed_clock.h"

pc::dos::TimeOfDay fixed_clock::reading{};

pc::dos::TimeOfDay pc::dos::time_of_day() { return fixed_clock::reading; }
