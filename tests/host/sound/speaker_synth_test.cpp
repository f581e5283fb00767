/*
 * Renders timelines of speaker changes to samples and measures the result: pitch, the time of each
 * edge, loudness, silence, and whether the way rendering is cut into blocks matters. Most tests go
 * through render(), which takes a whole timeline at once; those about blocks and late changes
 * drive a SpeakerSynth by hand with add() and render(). Changes are given in timer clocks and
 * results are read in samples, with sample_of() converting between them. Timing is measured on the
 * raw speaker, so that no filter shifts or bends the edges.
 */
#include "host/sound/speaker_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using host::sound::SpeakerSynth;
using host::sound::SynthOptions;
using vpc::SpeakerChange;

// The options built here leave the sample rate at its default, so the conversions below hold only
// while that default is 48000.
constexpr double rate = 48000;
constexpr double clock_hz = 1193182;
constexpr double amplitude = SpeakerSynth::amplitude;

SynthOptions raw() {
    SynthOptions o;
    o.speaker = host::sound::speaker_presets::raw;
    return o;
}

// A clock is about 0.0402 samples, so clock 1000 falls at sample 40.23. The fraction is kept
// because edges are expected between samples.
double sample_of(uint64_t clock) { return clock * rate / clock_hz; }

std::vector<float> render(const std::vector<SpeakerChange>& timeline, double seconds, SynthOptions options = raw()) {
    return host::sound::render_speaker_timeline(timeline, static_cast<uint64_t>(seconds * clock_hz), options);
}

// Where the signal first passes `level` going the given way at or after
// sample `from`, interpolated between samples.
double crossing(const std::vector<float>& s, double level, bool rising, size_t from = 0) {
    // Starts at 1 at the earliest, because each sample is compared with the one before it.
    for (size_t i = std::max<size_t>(from, 1); i < s.size(); ++i) {
        bool passed = rising ? (s[i - 1] < level && s[i] >= level) : (s[i - 1] > level && s[i] <= level);
        // The strict comparison on one side means the two samples differ, so the division is
        // sound. From -0.25 to 0.75, level 0 is passed a quarter of the way along.
        if (passed) return static_cast<double>(i - 1) + (level - s[i - 1]) / (s[i] - s[i - 1]);
    }
    // No real crossing is negative, so -1 stands for "not found".
    return -1;
}

// The time of a lone edge near sample `near`: the centroid of the sample
// differences. A symmetric band-limited step puts it exactly on the edge.
double edge_time(const std::vector<float>& s, double near) {
    double weighted = 0, total = 0;
    int centre = static_cast<int>(near);
    // The window takes 49 differences, so the edge must lie at least 25 samples from the start and
    // have no other edge within the window.
    for (int i = centre - 24; i <= centre + 24; ++i) {
        double d = double(s[static_cast<size_t>(i)]) - s[static_cast<size_t>(i - 1)];
        // A difference belongs halfway between its two samples, hence the 0.5. Equal differences
        // at 10 and 11 weigh in at 9.5 and 10.5 and give an edge at 10.
        weighted += (i - 0.5) * d;
        total += d;
    }
    // Dividing by the whole height of the step makes the result independent of amplitude and of
    // direction: for a falling edge both sums are negative.
    return weighted / total;
}

std::vector<double> rising_zero_crossings(const std::vector<float>& s, size_t from, size_t to) {
    std::vector<double> at;
    for (size_t i = from + 1; i < to; ++i)
        if (s[i - 1] < 0 && s[i] >= 0) at.push_back(static_cast<double>(i - 1) + -s[i - 1] / (s[i] - s[i - 1]));
    return at;
}

double rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0;
    // Widened to double before multiplying, so that squares and sum don't lose precision in float.
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(SpeakerSynth, SilentWithoutATone) {
    for (bool filter : {false, true}) {
        SynthOptions o;
        o.speaker = filter ? host::sound::speaker_presets::filtered : host::sound::speaker_presets::raw;
        std::vector<float> s = render({{1000, 1193, false}}, 0.1, o);
        // 0.1 s is cut to 119318 clocks, or 4799.99 samples, and 4800 are expected: a last sample
        // only partly covered still counts.
        ASSERT_EQ(s.size(), 4800u);
        for (float v : s) ASSERT_EQ(v, 0.0f);
    }
}

TEST(SpeakerSynth, PitchIsTheTimerRateOverTheDivisor) {
    for (uint16_t divisor :
         {uint16_t(1193), uint16_t(2711), uint16_t(1708), uint16_t(761), uint16_t(151), uint16_t(0)}) {
        // A divisor of 0 counts as 65536, the slowest tone, at 18.2 Hz.
        double hz = clock_hz / (divisor == 0 ? 65536 : divisor);
        std::vector<float> s = render({{0, divisor, true}}, 2.0);
        std::vector<double> up = rising_zero_crossings(s, 4800, s.size());
        ASSERT_GE(up.size(), 10u) << divisor;
        // Crossings enclose one cycle fewer than their number. Averaging over all of them is what
        // makes a tolerance of 1e-5 workable; even the slowest tone gives over 30 in the 1.9 s
        // measured.
        double measured = (static_cast<double>(up.size()) - 1) * rate / (up.back() - up.front());
        EXPECT_NEAR(measured, hz, hz * 1e-5) << "divisor " << divisor;
    }
}

TEST(SpeakerSynth, ToneStartsAndStopsBetweenSamplesWhereTheTimerPutIt) {
    // A slow wave stays high for 1365 samples, so gate edges stand alone.
    for (uint64_t on : {uint64_t(10000), uint64_t(10012), uint64_t(10025), uint64_t(10037), uint64_t(48213)}) {
        // 20011 clocks is less than the 32768 of the first half-cycle at divisor 0, so the gate
        // closes while the wave is still high and causes the falling edge itself.
        uint64_t off = on + 20011;
        std::vector<float> s = render({{on, 0, true}, {off, 0, false}}, 0.1);
        // The signal goes between 0 and amplitude here, so half the amplitude marks the middle of
        // the edge.
        EXPECT_NEAR(edge_time(s, crossing(s, amplitude / 2, true)), sample_of(on), 0.01) << "on " << on;
        EXPECT_NEAR(edge_time(s, crossing(s, amplitude / 2, false)), sample_of(off), 0.01) << "off " << off;
        // A band-limited step spreads step_half_width samples to either side; the extra 1 makes up
        // for the fraction lost in the cast.
        size_t settled = static_cast<size_t>(sample_of(off)) + SpeakerSynth::step_half_width + 1;
        for (size_t i = settled; i < s.size(); ++i) ASSERT_NEAR(s[i], 0.0f, 1e-6) << "sample " << i;
        // Nothing has touched these samples yet, so they must be exactly 0, while those after the
        // tone may keep a rounding residue.
        size_t before = static_cast<size_t>(sample_of(on)) - SpeakerSynth::step_half_width;
        for (size_t i = 0; i < before; ++i) ASSERT_EQ(s[i], 0.0f) << "sample " << i;
    }
}

TEST(SpeakerSynth, NewDivisorTakesOverWhenTheHalfCycleEnds) {
    // Divisor 2000 toggles every 1000 clocks from the gate; the new count,
    // written at 5500, first shapes the half-cycle that starts at 6000.
    std::vector<float> s = render({{0, 2000, true}, {5500, 1000, true}}, 0.01);
    // Falls come every 2000 clocks up to 5000. The wave rises at 6000, and with half-cycles of 500
    // it falls at 6500 and then every 1000.
    const double expected_falls[] = {1000, 3000, 5000, 6500, 7500, 8500};
    size_t from = 0;
    for (double clock : expected_falls) {
        double at = crossing(s, 0, false, from);
        EXPECT_NEAR(at, sample_of(static_cast<uint64_t>(clock)), 0.05) << "fall at clock " << clock;
        // Steps past the crossing just found so that it isn't found again. The shortest half-cycle
        // is about 20 samples, so 2 can't skip a fall.
        from = static_cast<size_t>(at) + 2;
    }
}

TEST(SpeakerSynth, RenderingInPiecesGivesTheSameSamples) {
    std::vector<SpeakerChange> timeline = {{1000, 1193, true},
                                           {30000, 2711, true},
                                           {60001, 2711, false},
                                           {70000, 602, true},
                                           {90000, 602, false}};
    for (bool filter : {false, true}) {
        SynthOptions o;
        o.speaker = filter ? host::sound::speaker_presets::filtered : host::sound::speaker_presets::raw;
        std::vector<float> whole = render(timeline, 0.1, o);
        SpeakerSynth synth(o);
        for (const SpeakerChange& c : timeline) synth.add(c);
        std::vector<float> pieces(whole.size());
        const size_t sizes[] = {1, 7, 256, 1000, 33};
        size_t done = 0;
        for (int k = 0; done < pieces.size(); ++k) {
            // The last block is trimmed to what is left, so that render() doesn't write past the
            // end.
            size_t n = std::min(sizes[k % 5], pieces.size() - done);
            synth.render(pieces.data() + done, n);
            done += n;
        }
        // Compared exactly, so whatever the synthesizer carries from one block to the next must
        // not depend on where the blocks are cut.
        EXPECT_EQ(pieces, whole) << (filter ? "filtered" : "raw");
    }
}

TEST(SpeakerSynth, SilenceAfterASoundIsExactlySilentHoweverTheRenderingIsCut) {
    // A note, then silence: once the filter has died away every sample is
    // exactly zero, and blocks of any size give the same samples.
    std::vector<SpeakerChange> timeline = {{1000, 1193, true}, {60000, 1193, false}};
    for (bool filter : {false, true}) {
        SynthOptions o;
        o.speaker = filter ? host::sound::speaker_presets::filtered : host::sound::speaker_presets::raw;
        std::vector<float> whole = render(timeline, 1.0, o);
        SpeakerSynth synth(o);
        for (const SpeakerChange& c : timeline) synth.add(c);
        std::vector<float> pieces(whole.size());
        const size_t sizes[] = {1024, 1, 333, 4096, 64, 7};
        size_t done = 0;
        for (int k = 0; done < pieces.size(); ++k) {
            size_t n = std::min(sizes[k % 6], pieces.size() - done);
            synth.render(pieces.data() + done, n);
            done += n;
        }
        EXPECT_EQ(pieces, whole) << (filter ? "filtered" : "raw");
        // The note ends near sample 2414 and the check starts at 24000, which gives the filter
        // about 0.45 s to die away.
        for (size_t i = whole.size() / 2; i < whole.size(); ++i)
            ASSERT_EQ(whole[i], 0.0f) << (filter ? "filtered" : "raw") << ", sample " << i;
    }
}

TEST(SpeakerSynth, RawSquareSitsSixDecibelsBelowFullScale) {
    // A square wave's RMS is its peak; band-limiting takes the harmonics
    // above 20 kHz, 1 % of it at 1 kHz.
    std::vector<float> s = render({{0, 1193, true}}, 0.5);
    EXPECT_NEAR(rms(s, 4800, s.size()), 0.5, 0.01);
}

TEST(SpeakerSynth, SmallSpeakerFilterShapesTheSound) {
    // Takes the default options. The limits on bass and treble below hold only if their speaker is
    // a filtering one, since a raw square is about equally loud at all three divisors.
    SynthOptions filtered;
    auto level = [&](uint16_t divisor) {
        std::vector<float> s = render({{0, divisor, true}}, 1.0, filtered);
        double mean = 0;
        // Leaves out the first 0.2 s, while the filter settles. The peak further down covers the
        // whole signal, so the jump at the start must stay under full scale as well.
        for (size_t i = 9600; i < s.size(); ++i) mean += s[i];
        mean /= static_cast<double>(s.size() - 9600);
        EXPECT_NEAR(mean, 0.0, 2e-3) << "divisor " << divisor;
        float peak = 0;
        for (float v : s) peak = std::max(peak, std::fabs(v));
        EXPECT_LT(peak, 1.0f) << "divisor " << divisor;
        return rms(s, 9600, s.size());
    };
    double mid = level(1193);    // 1 kHz
    // The fundamental lies far below the 120 Hz corner, but the harmonics of a square wave still
    // pass, so the bass is weaker and not gone.
    double bass = level(0);      // 18.2 Hz
    // The third harmonic, near 25.8 kHz, is above half the sample rate, so the fundamental alone
    // is left, beyond the treble corner.
    double treble = level(139);  // 8.6 kHz
    EXPECT_GT(mid, 0.3);
    EXPECT_LT(mid, 0.6);
    EXPECT_LT(bass, mid * 0.3);
    EXPECT_LT(treble, mid * 0.8);
}

TEST(SpeakerSynth, ChangeThatArrivesLateStillLeavesTheRightLevel) {
    SpeakerSynth synth(raw());
    std::vector<float> first(2000), second(3000);
    synth.render(first.data(), first.size());
    // Sample 1000, while 2000 samples have already been handed out.
    synth.add({static_cast<uint64_t>(1000 * clock_hz / rate), 0, true});  // already in the past
    synth.render(second.data(), second.size());
    for (float v : first) ASSERT_EQ(v, 0.0f);
    // This is sample 2100 overall. The high half-cycle that began at 1000 lasts about 1318
    // samples, so the level must still be high.
    EXPECT_NEAR(second[100], amplitude, 1e-6);
}

}  // namespace
