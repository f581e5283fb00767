#include "heard_notes.h"

#include <cmath>

namespace tests::capture {

namespace {

// The bare square wave's peak; a tone has crossed halfway at this level.
constexpr double half_level = 0.25;
// Longer than any edge's ringing, shorter than the theme's silence between notes.
constexpr size_t silence_samples = 100;
constexpr double silence_level = 0.01;

// Before the first sample the speaker was at rest (the tune starts at once).
double level(const std::vector<double>& s, size_t n) { return n < s.size() ? std::fabs(s[n]) : 0.0; }
double level_before(const std::vector<double>& s, size_t n) { return n == 0 ? 0.0 : level(s, n - 1); }

}  // namespace

double measured_tone(const std::vector<double>& s, size_t from, size_t to) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t n = from; n + 1 < to; ++n) {
        if (s[n] < 0 && s[n + 1] >= 0) {
            double at = static_cast<double>(n) + s[n] / (s[n] - s[n + 1]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    return crossings < 2 ? 0 : (crossings - 1) * heard_sample_rate / (last - first);
}

std::vector<HeardNote> notes_in(const std::vector<double>& s) {
    std::vector<HeardNote> notes;
    size_t n = 0, quiet = 0;
    while (n < s.size()) {
        if (level(s, n) < silence_level) {
            ++n;
            continue;
        }
        // A note: from its first sound to the start of a long silence.
        size_t first = n, last = n;
        for (quiet = 0; n < s.size() && quiet < silence_samples; ++n) {
            if (level(s, n) < silence_level) {
                ++quiet;
            } else {
                quiet = 0;
                last = n;
            }
        }
        size_t rise = first;
        while (rise <= last && level(s, rise) < half_level) ++rise;
        size_t fall = last;
        while (fall > rise && level(s, fall) < half_level) --fall;
        if (rise > last) continue;
        HeardNote note;
        note.start = static_cast<double>(rise) - 1 +
                     (half_level - level_before(s, rise)) / (level(s, rise) - level_before(s, rise));
        note.end = static_cast<double>(fall) + (level(s, fall) - half_level) / (level(s, fall) - level(s, fall + 1));
        note.tone_hz = measured_tone(s, rise, fall);
        notes.push_back(note);
    }
    return notes;
}

}  // namespace tests::capture
