#include "host/sound/speaker_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr int rate = 48000;

// The filter's gain for a sine of `hz`: the sine's amplitude after the
// filter has settled, read by correlating with the tone over about a second
// of whole cycles.
double gain_at(double hz, const host::sound::SpeakerResponse& response = host::sound::speaker_presets::filtered) {
    const size_t settle = rate / 2;
    const size_t measured = static_cast<size_t>(std::lround(std::ceil(hz) * rate / hz));
    std::vector<double> s(settle + measured);
    for (size_t i = 0; i < s.size(); ++i) s[i] = std::sin(2 * M_PI * hz * static_cast<double>(i) / rate);
    host::sound::SpeakerFilter filter(response, rate);
    filter.run(s.data(), s.size(), 1.0, 0);
    std::complex<double> sum = 0;
    for (size_t i = settle; i < s.size(); ++i)
        sum += s[i] * std::polar(1.0, -2 * M_PI * hz * static_cast<double>(i) / rate);
    return 2 * std::abs(sum) / static_cast<double>(measured);
}

// Where between `low` and `high` the gain passes 3 dB down.
double three_decibels_down(double low, double high,
                           const host::sound::SpeakerResponse& response = host::sound::speaker_presets::filtered) {
    const double target = 1 / std::sqrt(2.0);
    bool rising = gain_at(low, response) < gain_at(high, response);
    for (int i = 0; i < 40 && high - low > 0.5; ++i) {
        double mid = std::sqrt(low * high);
        if ((gain_at(mid, response) < target) == rising) low = mid;
        else high = mid;
    }
    return (low + high) / 2;
}

TEST(SpeakerFilter, PassesTheMiddleWhole) { EXPECT_NEAR(gain_at(1000), 1.0, 0.03); }

TEST(SpeakerFilter, IsThreeDecibelsDownAtItsCorners) {
    struct Corner {
        const char* name;
        double search_from, search_to, expected_hz;
    };
    // A small speaker: little below 120 Hz, the top rolling off from 5.5 kHz.
    const Corner corners[] = {
        {"bass", 30, 1000, 120},
        {"treble", 2000, 15000, 5500},
    };
    for (const Corner& corner : corners) {
        double found = three_decibels_down(corner.search_from, corner.search_to);
        EXPECT_NEAR(found, corner.expected_hz, corner.expected_hz * 0.01) << corner.name << " corner";
    }
}

// The filter is built from the description it is given, whatever its
// figures: each corner 3 dB down where the description puts it, and the
// knee there as sharp as its quality says.
TEST(SpeakerFilter, TakesItsCornersAndQualitiesFromTheDescription) {
    const host::sound::SpeakerResponse sharp{true, 200, 0.707, 4000, 0.6, 10}, gentle{true, 200, 0.5, 4000, 0.5, 10};
    struct Speaker {
        const char* name;
        host::sound::SpeakerResponse response;
    };
    const Speaker speakers[] = {{"sharp", sharp},
                                {"gentle", gentle},
                                {"deep_and_bright", {true, 60, 0.707, 9000, 0.6, 5}}};
    for (const Speaker& speaker : speakers) {
        const host::sound::SpeakerResponse& r = speaker.response;
        EXPECT_NEAR(three_decibels_down(r.bass_corner_hz / 4, r.bass_corner_hz * 4, r), r.bass_corner_hz,
                    r.bass_corner_hz * 0.01)
            << speaker.name << ": bass corner";
        EXPECT_NEAR(three_decibels_down(r.treble_corner_hz / 3, std::min(r.treble_corner_hz * 2.5, 20000.0), r),
                    r.treble_corner_hz, r.treble_corner_hz * 0.01)
            << speaker.name << ": treble corner";
    }
    // The same corners: a gentler knee starts sooner, and so passes more an
    // octave beyond each (0.37 against 0.24 below, 0.34 against 0.27 above).
    EXPECT_GT(gain_at(100, gentle), gain_at(100, sharp) + 0.1);
    EXPECT_GT(gain_at(8000, gentle), gain_at(8000, sharp) + 0.05);
}

}  // namespace
