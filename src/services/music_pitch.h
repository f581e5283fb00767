// Pitches of the music player as speaker divisors.
#pragma once
#include <stdint.h>

constexpr uint8_t highest_octave = 6;
constexpr uint8_t semitones_per_octave = 12;

// Channel 2 divisor of a note counted in semitones from octave 0 C = 0 to
// octave 6 B = 83.
uint16_t tone_divisor(uint32_t semitones);
