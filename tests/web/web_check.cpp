// Checks what the web page showed and played against dl07-capture's files
// of the same run.
//
//   dl07_web_check picture CANVAS.rgba WIDTH HEIGHT EXPECTED.png
//     the canvas's RGBA bytes equal the PNG, pixel for pixel
//   dl07_web_check sound PAGE.f32 CAPTURE.wav [notes]
//     the page's samples (float, 48 kHz, mono, from the run's first sample)
//     equal the WAV's within its 16-bit rounding; with `notes`, a recording
//     of the bare square wave, they hold the theme twice, note by note on
//     its tick
//   dl07_web_check heard RECORDING.f32 FIRST_SAMPLE
//     a recording of the page's bare square wave as heard through the sound
//     device (float, 48 kHz, mono) holds the theme twice, every note at its
//     pitch, starting on its tick and sounding most of its length, the first
//     where the run began as the page heard it: FIRST_SAMPLE of the recording
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture_support.h"
#include "heard_notes.h"
#include "theme_notes.h"

namespace {

using namespace capture_test;

constexpr double timer_clock_hz = 1193182;
constexpr double samples_per_tick = 2048 * heard_sample_rate / timer_clock_hz;
constexpr int ticks_between_note_starts = 111, ticks_sounding = 76;
constexpr int ticks_first_start_to_last_end = 7069;
// The WAV rounds to the nearest of 32767 steps a side; the page's float
// carries the synthesizer's value all but exactly.
constexpr double wav_rounding = 0.5 / 32767 + 1e-6;
// Both passes of the tune lie within the first 12.3 s of a run.
constexpr size_t tune_samples = static_cast<size_t>(12.3 * heard_sample_rate);

int fail(const std::string& message) {
    std::fprintf(stderr, "FAIL: %s\n", message.c_str());
    return 1;
}

int check_picture(const std::string& canvas_path, int width, int height, const std::string& png_path) {
    std::vector<uint8_t> rgba = read_bytes(canvas_path);
    std::string error;
    Image expected = decode_png(read_bytes(png_path), error);
    if (!error.empty()) return fail(png_path + ": " + error);
    if (expected.width != width || expected.height != height)
        return fail("the canvas is " + std::to_string(width) + "x" + std::to_string(height) + ", the capture " +
                    std::to_string(expected.width) + "x" + std::to_string(expected.height));
    if (rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return fail(canvas_path + " does not hold " + std::to_string(width) + "x" + std::to_string(height) + " RGBA pixels");
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        uint32_t shown = static_cast<uint32_t>(rgba[i * 4]) << 16 | static_cast<uint32_t>(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
        if (shown != expected.pixels[i] && differing++ == 0) first = i;
    }
    if (differing != 0) {
        char where[160];
        std::snprintf(where, sizeof where, "%zu pixels differ, the first at (%zu, %zu): %06x on the page, %06x in the capture",
                      differing, first % static_cast<size_t>(width), first / static_cast<size_t>(width),
                      static_cast<uint32_t>(rgba[first * 4]) << 16 | static_cast<uint32_t>(rgba[first * 4 + 1]) << 8 | rgba[first * 4 + 2],
                      expected.pixels[first]);
        return fail(where);
    }
    std::printf("%dx%d: the canvas equals %s\n", width, height, png_path.c_str());
    return 0;
}

int check_notes(const std::vector<double>& samples) {
    std::string error;
    std::vector<ExpectedNote> theme = theme_notes(error);
    if (!error.empty()) return fail(error);
    std::vector<HeardNote> heard = notes_in(samples);
    if (heard.size() != 2 * theme.size())
        return fail(std::to_string(heard.size()) + " notes heard, " + std::to_string(2 * theme.size()) + " expected");
    int faults = 0;
    const double t0 = heard[0].start;
    for (size_t k = 0; k < heard.size(); ++k) {
        const ExpectedNote& want = theme[k % theme.size()];
        double start = t0 + static_cast<double>(k * ticks_between_note_starts) * samples_per_tick;
        double end = start + ticks_sounding * samples_per_tick;
        if (std::fabs(heard[k].tone_hz - want.tone_hz) > want.tone_hz * 1e-4 || std::fabs(heard[k].start - start) > 1 ||
            std::fabs(heard[k].end - end) > 1) {
            std::fprintf(stderr, "note %zu (%c in octave %d): %.2f Hz from %.2f to %.2f; expected %.2f Hz from %.2f to %.2f\n",
                         k, want.letter, want.octave, heard[k].tone_hz, heard[k].start, heard[k].end, want.tone_hz, start, end);
            ++faults;
        }
    }
    double length = heard.back().end - t0;
    if (std::fabs(length - ticks_first_start_to_last_end * samples_per_tick) > 1) {
        std::fprintf(stderr, "the last note ends %.2f samples after the first begins, not %.2f\n", length,
                     ticks_first_start_to_last_end * samples_per_tick);
        ++faults;
    }
    if (faults != 0) return fail(std::to_string(faults) + " faults in the notes");
    std::printf("64 notes at the theme's pitches, each on its tick; the last ends %.2f ticks after the first begins\n",
                length / samples_per_tick);
    return 0;
}

// What reaches the device went through the browser's mixer and the
// device's clock: the notes' edges move by a few samples, not by a note.
constexpr double heard_edge_samples = 48;  // 1 ms
// Where the first note falls against the run's start as the page heard it
// tells a lost note (a note starts every 190 ms) from the output's latency,
// which the page knows only as well as the engine reports it (scripts/bench
// measures it): half a note's step apart.
constexpr double heard_first_note_samples = 0.095 * heard_sample_rate;

std::vector<double> read_floats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> samples(bytes.size() / sizeof(float));
    for (size_t i = 0; i < samples.size(); ++i) {
        float v;
        std::copy_n(&bytes[i * sizeof v], sizeof v, reinterpret_cast<char*>(&v));
        samples[i] = v;
    }
    return samples;
}

int check_heard(const std::string& path, double first_sample) {
    std::string error;
    std::vector<ExpectedNote> theme = theme_notes(error);
    if (!error.empty()) return fail(error);
    std::vector<HeardNote> heard = notes_in(read_floats(path));
    if (heard.empty()) return fail("no note was heard");
    int faults = 0;
    if (heard.size() != 2 * theme.size()) {
        std::fprintf(stderr, "%zu notes heard, %zu expected\n", heard.size(), 2 * theme.size());
        ++faults;
    }
    // The first heard note is matched to the theme by where it fell: a lost
    // note shows as the tune beginning late and at another pitch.
    double late = heard[0].start - first_sample;
    if (std::fabs(late) > heard_first_note_samples) {
        std::fprintf(stderr, "the first note is heard %.1f ms after the run began (%.2f Hz)\n",
                     1000 * late / heard_sample_rate, heard[0].tone_hz);
        ++faults;
    }
    const double t0 = heard[0].start;
    for (size_t k = 0; k < heard.size() && k < 2 * theme.size(); ++k) {
        const ExpectedNote& want = theme[k % theme.size()];
        double start = t0 + static_cast<double>(k * ticks_between_note_starts) * samples_per_tick;
        double end = start + ticks_sounding * samples_per_tick;
        // A note's end can come early where the engine's output drops a
        // few milliseconds on a loaded machine; its start, pitch and most of
        // its length are the page's.
        if (std::fabs(heard[k].tone_hz - want.tone_hz) > want.tone_hz * 2e-3 ||
            std::fabs(heard[k].start - start) > heard_edge_samples || heard[k].end > end + heard_edge_samples ||
            heard[k].end < start + 0.5 * (end - start)) {
            std::fprintf(stderr, "note %zu (%c in octave %d): %.2f Hz from %.2f to %.2f; expected %.2f Hz from %.2f to %.2f\n",
                         k, want.letter, want.octave, heard[k].tone_hz, heard[k].start, heard[k].end, want.tone_hz, start, end);
            ++faults;
        }
    }
    if (faults != 0) return fail(std::to_string(faults) + " faults in the notes heard");
    std::printf("64 notes heard at the theme's pitches, each on its tick; the first %.1f ms from the run's start\n",
                1000 * late / heard_sample_rate);
    return 0;
}

int check_sound(const std::string& page_path, const std::string& wav_path, bool notes) {
    std::vector<double> page = read_floats(page_path);
    std::string error;
    Sound wav = decode_wav(read_bytes(wav_path), error);
    if (!error.empty()) return fail(wav_path + ": " + error);
    if (page.size() < tune_samples || wav.samples.size() < tune_samples)
        return fail("the recordings are shorter than the tune: " + std::to_string(page.size()) + " samples on the page, " +
                    std::to_string(wav.samples.size()) + " in the WAV");
    size_t common = std::min(page.size(), wav.samples.size()), worst_at = 0;
    double worst = 0;
    for (size_t i = 0; i < common; ++i) {
        double difference = std::fabs(page[i] - wav.samples[i]);
        if (difference > worst) worst = difference, worst_at = i;
    }
    if (worst > wav_rounding) {
        char message[160];
        std::snprintf(message, sizeof message, "sample %zu differs by %.3g (page %.6f, WAV %.6f); the WAV's rounding allows %.3g",
                      worst_at, worst, page[worst_at], wav.samples[worst_at], wav_rounding);
        return fail(message);
    }
    std::printf("%zu samples equal the WAV's within %.3g (its 16-bit rounding: %.3g)\n", common, worst, wav_rounding);
    return notes ? check_notes(page) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 5 && a[0] == "picture") return check_picture(a[1], std::stoi(a[2]), std::stoi(a[3]), a[4]);
    if ((a.size() == 3 || (a.size() == 4 && a[3] == "notes")) && a[0] == "sound") return check_sound(a[1], a[2], a.size() == 4);
    if (a.size() == 3 && a[0] == "heard") return check_heard(a[1], std::stod(a[2]));
    std::fprintf(stderr, "usage: dl07_web_check picture CANVAS.rgba WIDTH HEIGHT EXPECTED.png\n"
                         "       dl07_web_check sound PAGE.f32 CAPTURE.wav [notes]\n"
                         "       dl07_web_check heard RECORDING.f32 FIRST_SAMPLE\n");
    return 2;
}
