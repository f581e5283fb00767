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
//   dl07_web_check synth TIMELINE.f64 END_CLOCK RATE filtered|raw PAGE.f32
//     the samples the page's synthesizer rendered from a speaker timeline
//     (clock, divisor, gate, three doubles a change) up to END_CLOCK are
//     dl07's and dl07-capture's, bit for bit
//   dl07_web_check heard RECORDING.f32 FIRST_SAMPLE
//     a recording of the page's bare square wave as heard through the sound
//     device (float, 48 kHz, mono) holds the theme twice, every note at its
//     pitch, starting on its tick and sounding most of its length, the first
//     where the run began as the page heard it: FIRST_SAMPLE of the recording
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "capture_support.h"
#include "heard_notes.h"
#include "host/sound/speaker_synth.h"
#include "support/theme_model.h"

namespace {

using namespace tests::capture;

// The WAV rounds to the nearest of 32767 steps a side; the page's float
// carries the synthesizer's value all but exactly.
constexpr double wav_rounding = 0.5 / 32767 + 1e-6;

double samples_of(uint64_t ticks) {
    return tests::theme_model::samples_of_ticks(static_cast<double>(ticks), heard_sample_rate);
}

// Both passes of the tune, which begins as the run does, and a tenth of a
// second more.
size_t tune_samples() {
    return static_cast<size_t>(samples_of(tests::theme_model::theme_twice().ticks)) + heard_sample_rate / 10;
}

// Returns 1 so that a check can report and end in one statement; the value becomes the exit
// status.
int fail(const std::string& message) {
    std::fprintf(stderr, "FAIL: %s\n", message.c_str());
    return 1;
}

int check_picture(const std::string& canvas_path, int width, int height, const std::string& png_path) {
    std::vector<uint8_t> rgba = read_bytes(canvas_path);
    std::string error;
    Image expected = tests::capture::decode_png(tests::capture::read_bytes(png_path), error);
    if (!error.empty()) return fail(png_path + ": " + error);
    if (expected.width != width || expected.height != height)
        return fail("the canvas is " + std::to_string(width) + "x" + std::to_string(height) + ", the capture " +
                    std::to_string(expected.width) + "x" + std::to_string(expected.height));
    if (rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return fail(canvas_path + " does not hold " + std::to_string(width) + "x" + std::to_string(height) +
                    " RGBA pixels");
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        uint32_t shown = static_cast<uint32_t>(rgba[i * 4]) << 16 | static_cast<uint32_t>(rgba[i * 4 + 1]) << 8 |
                         rgba[i * 4 + 2];
        if (shown != expected.pixels[i] && differing++ == 0) first = i;
    }
    if (differing != 0) {
        char where[160];
        std::snprintf(where, sizeof where,
                      "%zu pixels differ, the first at (%zu, %zu): %06x on the page, %06x in the capture", differing,
                      first % static_cast<size_t>(width), first / static_cast<size_t>(width),
                      static_cast<uint32_t>(rgba[first * 4]) << 16 | static_cast<uint32_t>(rgba[first * 4 + 1]) << 8 |
                          rgba[first * 4 + 2],
                      expected.pixels[first]);
        return fail(where);
    }
    std::printf("%dx%d: the canvas equals %s\n", width, height, png_path.c_str());
    return 0;
}

int check_notes(const std::vector<double>& samples) {
    const tests::theme_model::Tune& twice = tests::theme_model::theme_twice();
    if (!twice.error.empty()) return fail(twice.error);
    std::vector<HeardNote> heard = tests::capture::notes_in(samples);
    if (heard.size() != twice.notes.size())
        return fail(std::to_string(heard.size()) + " notes heard, " + std::to_string(twice.notes.size()) + " expected");
    int faults = 0;
    const double t0 = heard[0].start;
    for (size_t k = 0; k < heard.size(); ++k) {
        const tests::theme_model::Note& want = twice.notes[k];
        double start = t0 + samples_of(want.start);
        double end = start + samples_of(want.sounding);
        if (std::fabs(heard[k].tone_hz - want.tone_hz) > want.tone_hz * 1e-4 || std::fabs(heard[k].start - start) > 1 ||
            std::fabs(heard[k].end - end) > 1) {
            std::fprintf(stderr,
                         "note %zu (%c in octave %d): %.2f Hz from %.2f to %.2f; expected %.2f Hz from %.2f to %.2f\n",
                         k, want.letter, want.octave, heard[k].tone_hz, heard[k].start, heard[k].end, want.tone_hz,
                         start, end);
            ++faults;
        }
    }
    double length = heard.back().end - t0;
    if (std::fabs(length - samples_of(twice.notes.back().end())) > 1) {
        std::fprintf(stderr, "the last note ends %.2f samples after the first begins, not %.2f\n", length,
                     samples_of(twice.notes.back().end()));
        ++faults;
    }
    if (faults != 0) return fail(std::to_string(faults) + " faults in the notes");
    std::printf("%zu notes at the theme's pitches, each on its tick; the last ends %.2f ticks after the first begins\n",
                heard.size(), length / samples_of(1));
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
    std::vector<uint8_t> bytes = read_bytes(path);
    std::vector<double> samples(bytes.size() / sizeof(float));
    for (size_t i = 0; i < samples.size(); ++i) {
        float v;
        std::copy_n(&bytes[i * sizeof v], sizeof v, reinterpret_cast<char*>(&v));
        samples[i] = v;
    }
    return samples;
}

int check_heard(const std::string& path, double first_sample) {
    const tests::theme_model::Tune& twice = tests::theme_model::theme_twice();
    if (!twice.error.empty()) return fail(twice.error);
    std::vector<HeardNote> heard = tests::capture::notes_in(read_floats(path));
    if (heard.empty()) return fail("no note was heard");
    int faults = 0;
    if (heard.size() != twice.notes.size()) {
        std::fprintf(stderr, "%zu notes heard, %zu expected\n", heard.size(), twice.notes.size());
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
    for (size_t k = 0; k < heard.size() && k < twice.notes.size(); ++k) {
        const tests::theme_model::Note& want = twice.notes[k];
        double start = t0 + samples_of(want.start);
        double end = start + samples_of(want.sounding);
        // A note's end can come early where the engine's output drops a
        // few milliseconds on a loaded machine; its start, pitch and most of
        // its length are the page's.
        if (std::fabs(heard[k].tone_hz - want.tone_hz) > want.tone_hz * 2e-3 ||
            std::fabs(heard[k].start - start) > heard_edge_samples || heard[k].end > end + heard_edge_samples ||
            heard[k].end < start + 0.5 * (end - start)) {
            std::fprintf(stderr,
                         "note %zu (%c in octave %d): %.2f Hz from %.2f to %.2f; expected %.2f Hz from %.2f to %.2f\n",
                         k, want.letter, want.octave, heard[k].tone_hz, heard[k].start, heard[k].end, want.tone_hz,
                         start, end);
            ++faults;
        }
    }
    if (faults != 0) return fail(std::to_string(faults) + " faults in the notes heard");
    std::printf("%zu notes heard at the theme's pitches, each on its tick; the first %.1f ms from the run's start\n",
                heard.size(), 1000 * late / heard_sample_rate);
    return 0;
}

int check_sound(const std::string& page_path, const std::string& wav_path, bool notes) {
    std::vector<double> page = read_floats(page_path);
    std::string error;
    Sound wav = tests::capture::decode_wav(tests::capture::read_bytes(wav_path), error);
    if (!error.empty()) return fail(wav_path + ": " + error);
    if (page.size() < tune_samples() || wav.samples.size() < tune_samples())
        return fail("the recordings are shorter than the tune: " + std::to_string(page.size()) +
                    " samples on the page, " + std::to_string(wav.samples.size()) + " in the WAV");
    size_t common = std::min(page.size(), wav.samples.size()), worst_at = 0;
    double worst = 0;
    for (size_t i = 0; i < common; ++i) {
        double difference = std::fabs(page[i] - wav.samples[i]);
        if (difference > worst) worst = difference, worst_at = i;
    }
    if (worst > wav_rounding) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "sample %zu differs by %.3g (page %.6f, WAV %.6f); the WAV's rounding allows %.3g", worst_at,
                      worst, page[worst_at], wav.samples[worst_at], wav_rounding);
        return fail(message);
    }
    std::printf("%zu samples equal the WAV's within %.3g (its 16-bit rounding: %.3g)\n", common, worst, wav_rounding);
    return notes ? check_notes(page) : 0;
}

std::vector<double> read_doubles(const std::string& path) {
    std::vector<uint8_t> bytes = read_bytes(path);
    std::vector<double> values(bytes.size() / sizeof(double));
    std::copy_n(bytes.data(), values.size() * sizeof(double), reinterpret_cast<uint8_t*>(values.data()));
    return values;
}

int check_synth(const std::string& timeline_path, uint64_t end_clock, int rate, bool filtered,
                const std::string& page_path) {
    std::vector<double> numbers = read_doubles(timeline_path);
    std::vector<vpc::SpeakerChange> timeline;
    for (size_t i = 0; i + 2 < numbers.size(); i += 3)
        timeline.push_back({static_cast<uint64_t>(numbers[i]), static_cast<uint16_t>(numbers[i + 1]),
                            numbers[i + 2] != 0});
    host::sound::SynthOptions options;
    options.sample_rate = rate;
    options.speaker = filtered ? host::sound::speaker_presets::filtered : host::sound::speaker_presets::raw;
    std::vector<float> hosted = host::sound::render_speaker_timeline(timeline, end_clock, options);
    std::vector<uint8_t> page = read_bytes(page_path);
    if (page.size() != hosted.size() * sizeof(float))
        return fail(std::to_string(page.size() / sizeof(float)) + " samples from the page, " +
                    std::to_string(hosted.size()) + " from the hosted synthesizer");
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < hosted.size(); ++i)
        if (std::memcmp(&page[i * sizeof(float)], &hosted[i], sizeof(float)) != 0 && differing++ == 0) first = i;
    if (differing != 0) {
        float shown;
        std::memcpy(&shown, &page[first * sizeof(float)], sizeof shown);
        char message[200];
        std::snprintf(message, sizeof message, "%zu of %zu samples differ, the first %zu: %a on the page, %a hosted",
                      differing, hosted.size(), first, static_cast<double>(shown), static_cast<double>(hosted[first]));
        return fail(message);
    }
    std::printf("%zu samples at %d Hz, %s, %zu speaker changes: the hosted synthesizer's, bit for bit\n", hosted.size(),
                rate, filtered ? "filtered" : "raw", timeline.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 5 && a[0] == "picture") return check_picture(a[1], std::stoi(a[2]), std::stoi(a[3]), a[4]);
    if ((a.size() == 3 || (a.size() == 4 && a[3] == "notes")) && a[0] == "sound")
        return check_sound(a[1], a[2], a.size() == 4);
    if (a.size() == 6 && a[0] == "synth" && (a[4] == "filtered" || a[4] == "raw"))
        return check_synth(a[1], std::stoull(a[2]), std::stoi(a[3]), a[4] == "filtered", a[5]);
    if (a.size() == 3 && a[0] == "heard") return check_heard(a[1], std::stod(a[2]));
    std::fprintf(stderr,
                 "usage: dl07_web_check picture CANVAS.rgba WIDTH HEIGHT EXPECTED.png\n"
                 "       dl07_web_check sound PAGE.f32 CAPTURE.wav [notes]\n"
                 "       dl07_web_check synth TIMELINE.f64 END_CLOCK RATE filtered|raw PAGE.f32\n"
                 "       dl07_web_check heard RECORDING.f32 FIRST_SAMPLE\n");
    return 2;
}
