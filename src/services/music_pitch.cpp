#include "services/music_pitch.h"

namespace {

// Octave 6, equal-tempered from A = 7040 Hz, each rounded to a whole hertz;
// every lower octave is derived from these, so all octaves share one rounding.
constexpr uint16_t top_octave_hz[semitones_per_octave] = {
    4186, 4435, 4699, 4978, 5274, 5588, 5920, 6272, 6645, 7040, 7459, 7902,
};

// The timer's 1193182 Hz input clock, rounded as divisor tables take it.
constexpr uint32_t tone_clock_hz = 1193180;

}  // namespace

uint16_t tone_divisor(uint32_t semitones) {
    uint8_t halvings = static_cast<uint8_t>(highest_octave - semitones / semitones_per_octave);
    // Rounded to the nearest hertz, halves up: octave 4 C is 1046.5 -> 1047.
    uint32_t hz = ((top_octave_hz[semitones % semitones_per_octave] * 2u >> halvings) + 1) / 2;
    return static_cast<uint16_t>(tone_clock_hz / hz);
}
