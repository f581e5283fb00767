/*
 * Works out the pitches a correct run must play by walking the tune's music string once with a
 * shared index. The walk carries the current octave, 4 at the start, and turns letters into notes
 * through tone_of; tempo, lengths and pauses are read past, since pitch does not depend on them.
 * An unknown command empties the result.
 */
#include "theme_notes.h"

#include <cmath>

#include "intro/intro.h"

namespace capture_test {

namespace {

// Semitones above C for the letters a to g.
constexpr int semitone_of_letter[7] = {9, 11, 0, 2, 4, 5, 7};
constexpr double octave6_a_hz = 7040;
constexpr double timer_clock_hz = 1193182, divisor_numerator = 1193180;

// Octave 4 a: 7040 is halved twice to 1760, 1193180 / 1760 floors to 677, and 1193182 / 677 gives
// about 1762.45 Hz.
double tone_of(int semitone, int octave) {
    long octave6 = std::lround(octave6_a_hz * std::pow(2.0, (semitone - 9) / 12.0));
    int halvings = 6 - octave;
    // Adding half the divisor before the shift rounds halves up; octave 6 is split off because its
    // inner shift count would be -1.
    long hz = halvings == 0 ? octave6 : (octave6 + (1L << (halvings - 1))) >> halvings;
    long divisor = static_cast<long>(std::floor(divisor_numerator / static_cast<double>(hz)));
    return timer_clock_hz / static_cast<double>(divisor);
}

}  // namespace

std::vector<ExpectedNote> theme_notes(std::string& error) {
    std::string tune(reinterpret_cast<const char*>(theme_tune.bytes), theme_tune.length);
    std::vector<ExpectedNote> notes;
    int octave = 4;
    size_t i = 0;
    auto number = [&] {
        size_t start = i;
        while (i < tune.size() && tune[i] >= '0' && tune[i] <= '9') ++i;
        return start == i ? -1 : std::stoi(tune.substr(start, i - start));
    };
    while (i < tune.size()) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(tune[i++])));
        if (c == ' ' || c == '\t') continue;
        if (c == 't' || c == 'l' || c == 'p') {
            if (number() < 0) error = std::string("no number after ") + c;
        } else if (c == 'o') {
            octave = number();
        } else if (c == '<' || c == '>') {
            octave += c == '<' ? -1 : 1;
        } else if (c >= 'a' && c <= 'g') {
            int semitone = semitone_of_letter[c - 'a'];
            // The semitone may leave 0 to 11, as in c- or b#, because tone_of raises a power with
            // it and indexes no table.
            if (i < tune.size() && (tune[i] == '#' || tune[i] == '+')) ++semitone, ++i;
            else if (i < tune.size() && tune[i] == '-') --semitone, ++i;
            number();
            while (i < tune.size() && tune[i] == '.') ++i;
            notes.push_back({c, octave, tone_of(semitone, octave)});
        } else {
            error = std::string("this reader does not know the command ") + c;
            return {};
        }
    }
    return notes;
}

}  // namespace capture_test
