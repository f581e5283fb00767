// Listens to a recording of a live run (32-bit float, 48 kHz, mono, as SDL's
// disk audio driver writes it) and checks that it holds the theme tune twice:
// each note at the pitch and on the time grid the tune model gives.
//
//   dl07_tune_check RECORDING.raw
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "support/theme_model.h"

namespace {

constexpr double rate = 48000;

double seconds_of(uint64_t ticks) { return tests::theme_model::seconds_of_ticks(static_cast<double>(ticks)); }

struct Note {
    double start, end, hz;  // seconds, seconds, hertz
};

std::vector<Note> find_notes(const std::vector<float>& s) {
    // Loudness over 2 ms; a note is where it stays above a third of its peak.
    const size_t window = 96;
    std::vector<double> prefix(s.size() + 1, 0);
    for (size_t i = 0; i < s.size(); ++i) prefix[i + 1] = prefix[i] + std::fabs(s[i]);
    auto loudness = [&](size_t i) {
        size_t from = i >= window / 2 ? i - window / 2 : 0, to = std::min(s.size(), i + window / 2);
        return (prefix[to] - prefix[from]) / static_cast<double>(to - from);
    };
    double peak = 0;
    for (size_t i = 0; i < s.size(); i += 16) peak = std::max(peak, loudness(i));
    double threshold = peak / 3;
    std::vector<Note> notes;
    size_t i = 0;
    while (i < s.size()) {
        if (loudness(i) < threshold) {
            ++i;
            continue;
        }
        size_t on = i;
        while (i < s.size() && loudness(i) >= threshold) ++i;
        size_t off = i;
        if (off - on < static_cast<size_t>(0.02 * rate)) continue;
        // The edges of the note: the first and last clearly non-zero samples.
        size_t first = on > window ? on - window : 0;
        while (first < on && std::fabs(s[first]) < 0.05) ++first;
        size_t last = std::min(s.size() - 1, off + window);
        while (last > off && std::fabs(s[last]) < 0.05) --last;
        // Pitch from the rising zero crossings of the note's middle part.
        size_t margin = (last - first) / 10;
        std::vector<double> up;
        for (size_t k = first + margin + 1; k < last - margin; ++k)
            if (s[k - 1] < 0 && s[k] >= 0) up.push_back(static_cast<double>(k - 1) + -s[k - 1] / (s[k] - s[k - 1]));
        double hz = up.size() >= 2 ? (static_cast<double>(up.size()) - 1) * rate / (up.back() - up.front()) : 0;
        notes.push_back({static_cast<double>(first) / rate, static_cast<double>(last + 1) / rate, hz});
    }
    return notes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dl07_tune_check RECORDING.raw\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<float> samples;
    float v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) samples.push_back(v);
    if (samples.empty()) {
        std::fprintf(stderr, "dl07_tune_check: %s holds no sound\n", argv[1]);
        return 1;
    }
    const tests::theme_model::Tune& expected = tests::theme_model::theme_twice();
    if (!expected.error.empty()) {
        std::fprintf(stderr, "dl07_tune_check: the theme cannot be read: %s\n", expected.error.c_str());
        return 1;
    }
    std::vector<Note> notes = find_notes(samples);

    bool ok = notes.size() == expected.notes.size();
    std::printf("notes heard: %zu of %zu\n", notes.size(), expected.notes.size());
    double worst_cents = 0, worst_grid_ms = 0, worst_sounding_ms = 0;
    for (size_t k = 0; k < std::min(notes.size(), expected.notes.size()); ++k) {
        const tests::theme_model::Note& want = expected.notes[k];
        double cents = 1200 * std::log2(notes[k].hz / want.tone_hz);
        double grid_ms = 1000 * ((notes[k].start - notes[0].start) - seconds_of(want.start));
        double sounding_ms = 1000 * ((notes[k].end - notes[k].start) - seconds_of(want.sounding));
        worst_cents = std::max(worst_cents, std::fabs(cents));
        worst_grid_ms = std::max(worst_grid_ms, std::fabs(grid_ms));
        worst_sounding_ms = std::max(worst_sounding_ms, std::fabs(sounding_ms));
        std::printf(
            "note %2zu at %8.4f s: %8.2f Hz (expected %8.2f, %+6.2f cents), onset %+6.2f ms off the grid, sounds %+6.2f ms off\n",
            k + 1, notes[k].start, notes[k].hz, want.tone_hz, cents, grid_ms, sounding_ms);
    }
    // The tune ends with a silence no recording can show: the last note's
    // own silence and pause.
    const uint64_t closing_silence = expected.ticks - expected.notes.back().end();
    double length = notes.empty() ? 0 : notes.back().end - notes.front().start + seconds_of(closing_silence);
    double length_error_ms = 1000 * (length - seconds_of(expected.ticks));
    std::printf("length: %.4f s for %llu ticks (%.4f s): %+.2f ms\n", length,
                static_cast<unsigned long long>(expected.ticks), seconds_of(expected.ticks), length_error_ms);
    std::printf("worst pitch error %.2f cents; worst onset off the grid %.2f ms; worst sounding length off %.2f ms\n",
                worst_cents, worst_grid_ms, worst_sounding_ms);
    ok = ok && worst_cents < 5 && std::fabs(length_error_ms) < 10 && worst_grid_ms < 5 && worst_sounding_ms < 5;
    std::printf("%s\n", ok ? "the recording holds the theme tune" : "the recording does NOT hold the theme tune");
    return ok ? 0 : 1;
}
