// The theme tune as the tests expect to hear it. Its music string is read
// here, and only here, by the rules of the notation: how long a note
// lasts, how much of it sounds, its pitch and the divisor the timer gets,
// the player's tick. Nothing of the program's own player is called, so what
// the program plays is held against the rules, not against itself. Every
// test of the tune takes its figures from this one model: the player's on
// the virtual PC, the whole run's, the capture's WAV, the live sound, the
// page's, the emulators'.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

namespace tests::theme_model {

// The programmable timer's input clock; while a tune plays, it interrupts
// once a tick of 2048 clocks (582.6 a second).
constexpr uint64_t timer_clock_hz = 1193182;
constexpr uint64_t clocks_per_tick = 2048;

double seconds_of_ticks(double ticks);
double ms_of_ticks(double ticks);
double samples_of_ticks(double ticks, double sample_rate);

// Pitch. Octave 6 is the equal-tempered scale from A at 7040 Hz, each
// frequency rounded to whole hertz; a lower octave divides it by 2 for
// each octave, halves rounded up. `semitone` counts from C (0) to B (11).
uint32_t note_hz(int semitone, int octave);
// The timer's divisor for a frequency: floor(1193180 / hz).
uint16_t divisor_of(uint32_t hz);
// What the timer then puts out: its input clock over the divisor.
double tone_hz_of(uint16_t divisor);

// Length. A note or pause of length n at tempo T is D = floor(96000 / (T * n))
// long, each dot adding half the previous addition; an entry of D lasts
// D + floor(D / 2) ticks. A note in the normal articulation sounds for
// 7/8 of D (at least 1) and is silent for the rest, floor(D / 8).
uint32_t length_of(int tempo, int n, int dots);
uint32_t ticks_of(uint32_t length);

// A command of a music string, as written.
struct Command {
    char name = 0;       // lower case: 't', 'l', 'o', '<', '>', 'p', or a note, 'a' to 'g'
    int number = -1;     // the number after it; -1 where there is none
    int accidental = 0;  // a note's: -1 flat, +1 sharp
    int dots = 0;
    size_t at = 0;  // where it begins in the string
};

struct Note {
    char letter = 0;
    int accidental = 0;
    int octave = 0;
    uint32_t hz = 0;
    uint16_t divisor = 0;
    double tone_hz = 0;
    uint64_t start = 0;                 // ticks after the string begins to play
    uint32_t sounding = 0, silent = 0;  // ticks
    uint64_t end() const { return start + sounding; }
};

struct Tune {
    std::vector<Command> commands;
    std::vector<Note> notes;
    uint64_t ticks = 0;  // all it queues: its notes, their silences and its pauses
    std::string error;   // what this reader does not know or the notation refuses, and where
};

// Read from the player's start settings: tempo 120, length 4, octave 4,
// the normal articulation. It knows the commands T, L, O, <, >, P and the
// notes; anything else is an error it names.
Tune read(std::string_view music);

// The program's theme tune: its string, one pass of it, and both passes
// as the run plays them, the second call queued behind the first.
std::string theme_text();
const Tune& theme();
const Tune& theme_twice();

}  // namespace tests::theme_model
