// The WAV of a capture holds the theme tune twice, each note at its pitch and
// on the tick the player's timing gives it.
#include <gtest/gtest.h>

#include "capture_support.h"
#include "heard_notes.h"
#include "support/theme_model.h"

namespace tests::capture {
namespace {

// Makes one capture with the raw speaker, finds the notes in its WAV and holds them against a
// model of the theme played twice: first the pitches, then where each note starts and ends. The
// fixture keeps that decoded sound for the whole suite, and the tests only read it. The last test
// makes a second, filtered capture and measures its pitches at the places found in the raw one.
constexpr int sample_rate = heard_sample_rate;

double samples_of(uint64_t ticks) {
    return tests::theme_model::samples_of_ticks(static_cast<double>(ticks), sample_rate);
}

class CaptureSound : public ::testing::Test {
protected:
    // Runs once before the first test, so the capture is paid for once. The sound is decoded from
    // the file in out_, which therefore has to be set first.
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
    const tests::theme_model::Tune& twice = tests::theme_model::theme_twice();
    ASSERT_EQ(twice.error, "");
    std::vector<HeardNote> heard = notes_in(sound_->samples);
    ASSERT_EQ(heard.size(), twice.notes.size());
    for (size_t k = 0; k < heard.size(); ++k) {
        const tests::theme_model::Note& want = twice.notes[k];
        // The tolerance is relative, one part in ten thousand: 0.044 Hz for a tone of 440 Hz.
        EXPECT_NEAR(heard[k].tone_hz, want.tone_hz, want.tone_hz * 1e-4)
            << "note " << k << ": " << want.letter << " in octave " << want.octave;
    }
}

TEST_F(CaptureSound, EveryNoteStartsAndEndsOnItsTickWithinOneSample) {
    const tests::theme_model::Tune& twice = tests::theme_model::theme_twice();
    std::vector<HeardNote> heard = notes_in(sound_->samples);
    ASSERT_EQ(heard.size(), twice.notes.size());
    // Times count from the first note heard, so silence before it does not matter. Each later note
    // is measured from this one origin and not from its neighbour, so a small timing error in
    // every note would add up and be caught.
    const double t0 = heard[0].start;
    for (size_t k = 0; k < heard.size(); ++k) {
        double start = t0 + samples_of(twice.notes[k].start);
        EXPECT_NEAR(heard[k].start, start, 1.0) << "note " << k;
        EXPECT_NEAR(heard[k].end, start + samples_of(twice.notes[k].sounding), 1.0) << "note " << k;
    }
    EXPECT_NEAR(heard.back().end - t0, samples_of(twice.notes.back().end()), 1.0);
}

TEST_F(CaptureSound, TheSpeakerFilterShapesTheSameNotes) {
    TempDir filtered;
    Outcome run = run_capture({"--no-video", filtered.path()}, {"DL07_SPEAKER="});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string error;
    Sound sound = decode_wav(read_bytes(filtered / "dl07.wav"), error);
    ASSERT_EQ(error, "");
    // Equal length lets the note positions found in the raw sound serve for the filtered one.
    ASSERT_EQ(sound.samples.size(), sound_->samples.size());
    EXPECT_NE(sound.samples, sound_->samples);
    const tests::theme_model::Tune& twice = tests::theme_model::theme_twice();
    std::vector<HeardNote> raw = notes_in(sound_->samples);
    ASSERT_EQ(raw.size(), twice.notes.size());
    for (size_t k = 0; k < raw.size(); ++k) {
        // Skips the first 200 samples of the note, about 4 ms at 48 kHz, and allows ten times the
        // error of the raw test.
        double tone = measured_tone(sound.samples, static_cast<size_t>(raw[k].start) + 200,
                                    static_cast<size_t>(raw[k].end));
        EXPECT_NEAR(tone, twice.notes[k].tone_hz, twice.notes[k].tone_hz * 1e-3) << "note " << k;
    }
}

}  // namespace
}  // namespace tests::capture
