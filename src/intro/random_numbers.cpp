/*
 * Seeds a 24-bit linear congruential generator from the time of day and draws fractions from it.
 * The clock's seconds are widened to a double, whose high word seed_random folds into the state's
 * upper 16 bits; random_unit then steps the state and scales it to at least 0 and below 1.
 */
#include "intro/intro.h"
#include "intro/single_formulas.h"
#include "services/clock.h"

uint32_t random_state = 0x050000;

namespace {
constexpr uint32_t state_mask = 0xFFFFFF;
constexpr uint32_t multiplier = 0xFD43FD;
constexpr uint32_t increment = 0xC39EC3;
}  // namespace

float seconds_since_midnight() {
    ClockReading t = read_clock();
    int32_t hundredths = ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
    return clock_seconds<float>(hundredths);
}

double widened(float value) {
    uint32_t single;
    __builtin_memcpy(&single, &value, sizeof single);
    uint32_t high = single & 0x80000000;
    uint32_t magnitude = single & 0x7FFFFFFF;
    // Rebiases the exponent from 127 to 1023: 1.0f, 0x3F800000, gives 0x3FF00000. Zero must skip
    // this, or it would turn into 2^-127.
    if (magnitude != 0) high |= (magnitude >> 3) + (uint32_t{1023 - 127} << 20);
    uint64_t bits = uint64_t{high} << 32 | static_cast<uint32_t>(single << 29);
    double result;
    __builtin_memcpy(&result, &bits, sizeof result);
    return result;
}

void seed_random(double value) {
    uint64_t bits;
    __builtin_memcpy(&bits, &value, sizeof bits);
    auto high = static_cast<uint32_t>(bits >> 32);
    uint32_t x = (high & 0xFFFF) ^ (high >> 16);
    // The state's low byte survives, so the same time can seed differently after earlier draws.
    random_state = (x << 8) | (random_state & 0xFF);
}

float random_unit() {
    random_state = (random_state * multiplier + increment) & state_mask;
    return unit_of_state<float>(random_state);
}
