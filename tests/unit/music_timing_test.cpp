// How long notes, dots, articulations and pauses last, in the player's
// ticks. Expected values are worked out by hand from
// D = floor(96000 / (tempo * n)) and "an entry of D lasts D + floor(D/2) ticks";
// those in the theme's tempo and length are the tune model's.
#include <gtest/gtest.h>

#include "music_test_support.h"
#include "support/theme_model.h"

namespace {

using tests::music::clocks_per_tick;
using tests::music::play_and_wait;
using tests::music::ticks;

struct LengthCase {
    const char* music;
    uint64_t sounding_ticks;
    uint64_t total_ticks;  // sounding and the silence after it
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.music)) << " sounds " << c.sounding_ticks << " of " << c.total_ticks
        << " ticks";
}

// A one-note string timed as the tune model reads it.
LengthCase as_modelled(const char* music) {
    const tests::theme_model::Tune tune = tests::theme_model::read(music);
    return {music, tune.notes.empty() ? 0 : tune.notes[0].sounding, tune.ticks};
}

class NoteLength : public testing::TestWithParam<LengthCase> {};

TEST_P(NoteLength, SoundsThenFallsSilentForItsTicks) {
    const LengthCase& c = GetParam();
    vpc::Machine machine;
    tests::music::PlayedString played = play_and_wait(machine, c.music);
    ASSERT_EQ(played.result.outcome, vpc::Outcome::returned) << played.result.fault;
    ASSERT_EQ(played.tones.size(), 1u);
    EXPECT_EQ(played.tones[0].start, played.called_at) << "the first entry sounds at once";
    EXPECT_EQ(played.tones[0].end - played.tones[0].start, c.sounding_ticks * clocks_per_tick);
    EXPECT_EQ(played.silent_at - played.called_at, c.total_ticks * clocks_per_tick);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    MusicPlayer, NoteLength,
    testing::Values(
        // Start settings, tempo 120 length 4: D = 200; 175 -> 262, 25 -> 37.
        LengthCase{"c", 262, 262 + 37},
        LengthCase{"n1", 262, 262 + 37},
        LengthCase{"C0", 262, 262 + 37},
        // The theme's notes.
        as_modelled("t230l7c"),
        // Dotted: 200 + 100 = 300; 262 -> 393, 37 -> 55.
        LengthCase{"c4.", 393, 393 + 55},
        // 200 + 100 + 50 = 350; 306 -> 459, 43 -> 64.
        LengthCase{"c4..", 459, 459 + 64},
        LengthCase{"c . .", 459, 459 + 64},
        // 100 + 50 = 150; 131 -> 196, 18 -> 27.
        LengthCase{"c8.", 196, 196 + 27},
        LengthCase{"l8n1.", 196, 196 + 27},
        // Staccato: 150 -> 225, 50 -> 75. Legato: 200 -> 300, no silence.
        LengthCase{"msc", 225, 225 + 75},
        LengthCase{"mlc", 300, 300},
        // The shortest: 96000 / (255 * 64) = 5; 4 -> 6, 0: no silence.
        LengthCase{"t255l64c", 6, 6},
        LengthCase{"t255c64", 6, 6},
        // The longest: 96000 / 32 = 3000; 2625 -> 3937, 375 -> 562.
        LengthCase{"t32l1c", 3937, 3937 + 562},
        // 3000 + 1500 + 750 + 375 = 5625; 4921 -> 7381, 703 -> 1054.
        LengthCase{"t32c1...", 7381, 7381 + 1054},
        // Blanks and tabs are skipped inside numbers too: tempo 120, then
        // tempo 230 and length 7, as the theme's notes.
        LengthCase{"T1 20C", 262, 262 + 37},
        as_modelled("t2 3\t0 l 7 c"),
        // c44: 96000 / (120 * 44) = 18; 15 -> 22, 2 -> 3.
        LengthCase{"c4 4", 22, 22 + 3},
        // c64: 12; 10 -> 15, 1 -> 1.
        LengthCase{"c 6\t4", 15, 15 + 1},
        // A dotted numbered note with blanks between its pieces: 150, as "l8n1.".
        LengthCase{"l 8 n 1 .", 196, 196 + 27},
        LengthCase{"n\t0\t1 .", 393, 393 + 55}),
    tests::music::CaseName());
// clang-format on

struct PauseCase {
    const char* music;
    uint64_t total_ticks;
};

void PrintTo(const PauseCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.music)) << " is silent for " << c.total_ticks << " ticks";
}

PauseCase pause_as_modelled(const char* music) { return {music, tests::theme_model::read(music).ticks}; }

class PauseLength : public testing::TestWithParam<PauseCase> {};

TEST_P(PauseLength, IsSilentForItsTicks) {
    const PauseCase& c = GetParam();
    vpc::Machine machine;
    tests::music::PlayedString played = play_and_wait(machine, c.music);
    ASSERT_EQ(played.result.outcome, vpc::Outcome::returned) << played.result.fault;
    EXPECT_TRUE(played.tones.empty());
    EXPECT_EQ(played.silent_at - played.called_at, c.total_ticks * clocks_per_tick);
}

INSTANTIATE_TEST_SUITE_P(MusicPlayer, PauseLength,
                         testing::Values(PauseCase{"p4", 300},          // 200 -> 300
                                         pause_as_modelled("t230p24"),  // the theme's
                                         PauseCase{"p4.", 450},         // 300 -> 450
                                         PauseCase{"p 4 .", 450},       // blanks between the pieces
                                         PauseCase{"p1 6..", 130},      // 50 + 25 + 12 = 87 -> 130
                                         PauseCase{"n0", 300},          // a rest of the default length
                                         PauseCase{"n 0 .", 450},       // a dotted rest
                                         PauseCase{"l2n0", 600},        // 400 -> 600
                                         PauseCase{"p0p4", 300},        // p0 does nothing
                                         PauseCase{"msp4", 300},        // articulation leaves pauses whole
                                         PauseCase{"t120", 0}),         // nothing to play
                         tests::music::CaseName());

TEST(MusicPlayer, ThemeFormGroupsTake111TicksEach) {
    const char* const music = "t230l7o3ap24o4cp24ep24";
    const tests::theme_model::Tune model = tests::theme_model::read(music);
    vpc::Machine machine;
    tests::music::PlayedString played = play_and_wait(machine, music);
    ASSERT_EQ(played.result.outcome, vpc::Outcome::returned) << played.result.fault;
    ASSERT_EQ(played.tones.size(), model.notes.size());
    for (size_t i = 0; i < played.tones.size(); ++i) {
        EXPECT_EQ(ticks(played.tones[i].start - played.called_at), model.notes[i].start) << "note " << i;
        EXPECT_EQ(ticks(played.tones[i].end - played.tones[i].start), model.notes[i].sounding) << "note " << i;
    }
    EXPECT_EQ(played.silent_at - played.called_at, model.ticks * clocks_per_tick);
}

TEST(MusicPlayer, SettingsLastFromCallToCallUntilStartSettingsAreTaken) {
    vpc::Machine machine;
    uint64_t second_call = 0, third_call = 0;
    vpc::RunResult result = tests::harness::run_after_start(machine, [&] {
        play_music(tests::music::text("t230l7msmb"));
        second_call = machine.now();
        play_music(tests::music::text("c"));  // staccato and background still hold
        EXPECT_EQ(machine.now(), second_call) << "background: returns at once";
        tests::music::wait_until_silent();
        start_music_player();
        third_call = machine.now();
        play_music(tests::music::text("c"));
        tests::music::wait_until_silent();
    });
    ASSERT_EQ(result.outcome, vpc::Outcome::returned) << result.fault;
    std::vector<tests::music::Tone> tones = tests::music::tones(machine);
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(ticks(tones[0].end - tones[0].start), 66u);  // staccato 59: 44 -> 66
    EXPECT_EQ(tones[1].start, third_call);
    EXPECT_EQ(ticks(tones[1].end - tones[1].start), 262u);
}

}  // namespace
