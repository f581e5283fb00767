// The WAV of a capture holds the theme tune twice, each note at its pitch and
// on the tick the player's timing gives it.
#include <gtest/gtest.h>

#include "capture_support.h"
#include "heard_notes.h"
#include "theme_notes.h"

namespace capture_test {
namespace {

// Checks the recorded sound against the expected theme, in pitch and in timing. One unfiltered
// capture is made and decoded before the first test, and the tests share it through two static
// pointers and only read it. The last test makes a second, filtered capture and measures it at the
// note positions found in the first.
constexpr int sample_rate = heard_sample_rate;
constexpr double timer_clock_hz = 1193182;
// A tick is 2048 timer counts, so at 48000 samples a second it lasts about 82.39 samples, not a
// whole number.
constexpr double samples_per_tick = 2048 * sample_rate / timer_clock_hz;
// Each note sounds for 76 of its 111 ticks and leaves 35 silent.
constexpr int ticks_between_note_starts = 111, ticks_sounding = 76;
// The last of 64 notes starts 63 * 111 = 6993 ticks after the first and sounds for 76 more, which
// makes 7069.
constexpr int ticks_first_start_to_last_end = 7069;

class CaptureSound : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        out_ = new TempDir;
        Outcome run = run_capture({"--no-video", out_->path()}, {"DL07_SPEAKER=raw"});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        std::string error;
        sound_ = new Sound(decode_wav(read_bytes(*out_ / "dl07.wav"), error));
        ASSERT_EQ(error, "");
    }
    static void TearDownTestSuite() {
        delete sound_;
        delete out_;
    }
    static TempDir* out_;
    static Sound* sound_;
};
TempDir* CaptureSound::out_ = nullptr;
Sound* CaptureSound::sound_ = nullptr;

TEST_F(CaptureSound, IsSixteenBitMonoAt48kHz) {
    EXPECT_EQ(sound_->sample_rate, sample_rate);
    EXPECT_EQ(sound_->channels, 1);
    EXPECT_EQ(sound_->bits, 16);
}

TEST_F(CaptureSound, HoldsTheThemeTwiceAtItsPitches) {
    std::string error;
    std::vector<ExpectedNote> theme = theme_notes(error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(theme.size(), 32u);
    std::vector<HeardNote> heard = notes_in(sound_->samples);
    ASSERT_EQ(heard.size(), 2 * theme.size());
    for (size_t k = 0; k < heard.size(); ++k) {
        // The theme has 32 notes, so heard note 32 is compared with note 0 again.
        const ExpectedNote& want = theme[k % theme.size()];
        EXPECT_NEAR(heard[k].tone_hz, want.tone_hz, want.tone_hz * 1e-4)
            << "note " << k << ": " << want.letter << " in octave " << want.octave;
    }
}

TEST_F(CaptureSound, EveryNoteStartsAndEndsOnItsTickWithinOneSample) {
    std::vector<HeardNote> heard = notes_in(sound_->samples);
    ASSERT_EQ(heard.size(), 64u);
    const double t0 = heard[0].start;
    for (size_t k = 0; k < heard.size(); ++k) {
        // Counted from the first note and not from the one before, so a small error in each step
        // would add up and be noticed.
        double start = t0 + static_cast<double>(k * ticks_between_note_starts) * samples_per_tick;
        EXPECT_NEAR(heard[k].start, start, 1.0) << "note " << k;
        EXPECT_NEAR(heard[k].end, start + ticks_sounding * samples_per_tick, 1.0) << "note " << k;
    }
    EXPECT_NEAR(heard.back().end - t0, ticks_first_start_to_last_end * samples_per_tick, 1.0);
}

TEST_F(CaptureSound, TheSpeakerFilterShapesTheSameNotes) {
    TempDir filtered;
    // An empty setting counts as not set, which leaves the filter on whatever the caller's
    // environment holds.
    Outcome run = run_capture({"--no-video", filtered.path()}, {"DL07_SPEAKER="});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string error;
    Sound sound = decode_wav(read_bytes(filtered / "dl07.wav"), error);
    ASSERT_EQ(error, "");
    // With equal lengths, a sample position found in the raw sound is valid in the filtered one
    // too.
    ASSERT_EQ(sound.samples.size(), sound_->samples.size());
    EXPECT_NE(sound.samples, sound_->samples);
    std::vector<ExpectedNote> theme = theme_notes(error);
    std::vector<HeardNote> raw = notes_in(sound_->samples);
    ASSERT_EQ(raw.size(), 64u);
    for (size_t k = 0; k < raw.size(); ++k) {
        // Leaves out the first 200 of a note's roughly 6260 samples, so its onset does not affect
        // the measured pitch.
        double tone = measured_tone(sound.samples, static_cast<size_t>(raw[k].start) + 200, static_cast<size_t>(raw[k].end));
        EXPECT_NEAR(tone, theme[k % 32].tone_hz, theme[k % 32].tone_hz * 1e-3) << "note " << k;
    }
}

}  // namespace
}  // namespace capture_test
