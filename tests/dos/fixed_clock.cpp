/*
 * Answers the program's time query with a settable reading that does not advance by itself.
 */
#include "fixed_clock.h"

pc::dos::TimeOfDay tests::fixed_clock::reading{};

pc::dos::TimeOfDay pc::dos::time_of_day() { return tests::fixed_clock::reading; }
