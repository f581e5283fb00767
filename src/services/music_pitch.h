// Pitches of the music player as speaker divisors.
#pragma once
#include <stdint.h>

constexpr uint8_t highest_octave = 6;
constexpr uint8_t semitones_per_octave = 12;

// Channel 2 divisor of semitone 0 (C) to 11 (B) of octave 0 to 6.
uint16_t tone_divisor(uint8_t octave, uint8_t semitone);
