// How the note queue plays: when a call returns, how calls join, the queue's
// size, and what the timer and speaker are left with.
#include <gtest/gtest.h>

#include <string>

#include "music_test_support.h"
#include "support/theme_model.h"

namespace {

using tests::music::clocks_per_tick;
using tests::music::ticks;
using tests::music::Tone;

// A string of the theme's form: its tempo and length, notes each with its pause.
std::string theme_form(int notes) {
    // Two notes give "t230l7ap24bp24". The letter is made a `std::string` first, because a `char`
    // plus a literal would move the pointer instead of joining text.
    static const char letters[] = "abcdefg";
    std::string s = "t230l7";
    for (int i = 0; i < notes; ++i) s += std::string(1, letters[i % 7]) + "p24";
    return s;
}

TEST(MusicPlayer, ForegroundCallReturnsInTheLastTickOfItsLastNote) {
    vpc::Machine machine;
    tests::music::PlayedString played = tests::music::play_and_wait(machine, theme_form(5).c_str());
    ASSERT_EQ(played.result.outcome, vpc::Outcome::returned) << played.result.fault;
    ASSERT_EQ(played.tones.size(), 5u);
    // A reference into `played`, whose vector must stay unchanged while it is used.
    const Tone& last = played.tones.back();
    // The return has to fall in a window one tick wide that closes just before the note's end.
    EXPECT_GE(played.returned_at, last.end - clocks_per_tick);
    EXPECT_LT(played.returned_at, last.end);
    const tests::theme_model::Tune model = tests::theme_model::read(theme_form(5));
    // By the model a note here sounds for 78 ticks and is silent for 10, and p24 lasts 25, so 35
    // ticks must pass between the last tone and silence.
    EXPECT_EQ(played.silent_at - last.end, (model.ticks - model.notes.back().end()) * clocks_per_tick)
        << "the note's silence and the pause run on";
}

TEST(MusicPlayer, TwoForegroundCallsPlayAsOneString) {
    vpc::Machine machine;
    const std::string tune = theme_form(32);
    uint64_t first_returned = 0;
    vpc::RunResult result = tests::harness::run_after_start(machine, [&] {
        // This call comes back while its last note still sounds, which leaves the next one the 35
        // ticks of silence and pause to queue its notes without a gap.
        play_music(tests::music::text(tune.c_str()));
        first_returned = machine.now();
        play_music(tests::music::text(tune.c_str()));
        tests::music::wait_until_silent();
    });
    ASSERT_EQ(result.outcome, vpc::Outcome::returned) << result.fault;
    std::vector<Tone> tones = tests::music::tones(machine);
    // Repeating the tempo and length in the middle changes nothing, so the model yields 64 notes,
    // one every 88 + 25 = 113 ticks.
    const tests::theme_model::Tune model = tests::theme_model::read(tune + tune);  // one string of both
    ASSERT_EQ(tones.size(), model.notes.size());
    // Index 31 is the last note of the first call and 32 the first of the second; the size check
    // above makes both valid.
    EXPECT_GE(first_returned, tones[31].end - clocks_per_tick);
    EXPECT_LT(first_returned, tones[31].end);
    EXPECT_EQ(tones[32].start - tones[31].end, (model.notes[32].start - model.notes[31].end()) * clocks_per_tick);
    for (size_t i = 1; i < tones.size(); ++i)
        ASSERT_EQ(tones[i].start - tones[0].start, model.notes[i].start * clocks_per_tick) << "note " << i;
    // The sum of 64 * 113 = 7232 ticks also covers the silence and pause after the final note,
    // which comparing the starts alone would miss.
    EXPECT_EQ(ticks(machine.now() - tones[0].start), model.ticks);
}

TEST(MusicPlayer, BackgroundCallReturnsOnceAllIsQueued) {
    vpc::Machine machine;
    tests::music::PlayedString played = tests::music::play_and_wait(machine, ("mb" + theme_form(3)).c_str());
    ASSERT_EQ(played.result.outcome, vpc::Outcome::returned) << played.result.fault;
    // Three notes take nine entries, a sounding, a silent and a pause entry each, so all fit at
    // once and the call takes no machine time.
    EXPECT_EQ(played.returned_at, played.called_at);
    ASSERT_EQ(played.tones.size(), 3u);
    // The model is given the string without "mb", since its reader does not know the M command.
    EXPECT_EQ(played.silent_at - played.called_at, tests::theme_model::read(theme_form(3)).ticks * clocks_per_tick);
}

std::string thirty_notes(const std::string& blank) {
    // The blank also goes between the two letters of the command, so skipping is tried inside a
    // command as well as between notes.
    std::string s = "m" + blank + "b";
    for (int i = 0; i < 30; ++i) s += blank + "c";
    return s;
}

class BackgroundString : public testing::TestWithParam<const char*> {};

TEST_P(BackgroundString, QueueHoldsThirtyEightEntries) {
    // 30 notes of a sounding entry (262 ticks) and a silent one (37 ticks):
    // 60 entries. The call can return once the 60th is in, which needs
    // 60 - 38 = 22 entries, 11 whole notes, played out first.
    vpc::Machine machine;
    tests::music::PlayedString played = tests::music::play_and_wait(machine, thirty_notes(GetParam()).c_str());
    ASSERT_EQ(played.result.outcome, vpc::Outcome::returned) << played.result.fault;
    EXPECT_EQ(played.returned_at - played.called_at, 11 * 299 * clocks_per_tick);
    ASSERT_EQ(played.tones.size(), 30u);
    // Each note must start 299 ticks after the one before, even while the call is still waiting
    // for room in the full queue.
    for (size_t i = 0; i < played.tones.size(); ++i)
        ASSERT_EQ(played.tones[i].start - played.called_at, i * 299 * clocks_per_tick) << "note " << i;
}

INSTANTIATE_TEST_SUITE_P(MusicPlayer, BackgroundString, testing::Values("", " ", "\t "));

TEST(MusicPlayer, ForegroundStringEndingInANoteReturnsInTheNoteBeforeIt) {
    // Once only the last note waits, the call is done: in the last sounding
    // tick of the note before it.
    vpc::Machine machine;
    // The parentheses matter: they ask for fifty letters, where braces would build a string of two
    // characters.
    tests::music::PlayedString played = tests::music::play_and_wait(machine, std::string(50, 'c').c_str());
    ASSERT_EQ(played.result.outcome, vpc::Outcome::returned) << played.result.fault;
    ASSERT_EQ(played.tones.size(), 50u);
    EXPECT_EQ(played.tones.back().start - played.called_at, 49 * 299 * clocks_per_tick) << "no gap";
    // The fiftieth note is at index 49, so this is the forty-ninth. Strings ending in a pause
    // differ: there the call waits into the final note itself.
    const Tone& before_last = played.tones[48];
    EXPECT_GE(played.returned_at, before_last.end - clocks_per_tick);
    EXPECT_LT(played.returned_at, before_last.end);
}

struct SystemTickCase {
    const char* music;
    uint64_t ticks;
};

// Googletest finds this overload by the type of its argument and uses it to describe the parameter
// in failures.
void PrintTo(const SystemTickCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.music)) << " plays " << c.ticks << " ticks";
}

class SystemClock : public testing::TestWithParam<SystemTickCase> {};

TEST_P(SystemClock, GetsEvery32ndTickWhileATunePlays) {
    const SystemTickCase& c = GetParam();
    vpc::Machine machine;
    uint32_t before = 0, after = 0;
    vpc::RunResult result = tests::harness::run_after_start(machine, [&] {
        before = machine.system_ticks();
        play_music(tests::music::text(c.music));
        // The call has returned but the tune has not ended, so the timer must still run at the
        // player's rate.
        EXPECT_EQ(machine.channel0_period(), clocks_per_tick);
        tests::music::wait_until_silent();
        after = machine.system_ticks();
    });
    ASSERT_EQ(result.outcome, vpc::Outcome::returned) << result.fault;
    // Whole-number division drops a started group of 32: 299 ticks give 9, 4499 give 140 and 2990
    // give 93.
    EXPECT_EQ(after - before, c.ticks / 32);
}

INSTANTIATE_TEST_SUITE_P(MusicPlayer, SystemClock,
                         testing::Values(SystemTickCase{"c", 299}, SystemTickCase{"t32l1c", 3937 + 562},
                                         SystemTickCase{"cccccccccc", 2990}),
                         tests::music::CaseName());

TEST(MusicPlayer, EmptyQueueGivesTheTimerAndSpeakerBack) {
    vpc::Machine machine;
    uint32_t ticks_when_silent = 0;
    vpc::RunResult result = tests::harness::run_after_start(machine, [&] {
        play_music(tests::music::text("mlc"));  // ends sounding: the speaker goes off with the queue
        tests::music::wait_until_silent();
        // Taken at the moment of silence, so the wait below ends at the very next system tick.
        // That tick must come one full normal period later, not after what was left of an earlier
        // one.
        ticks_when_silent = machine.system_ticks();
        uint64_t silent_at = machine.now();
        while (machine.system_ticks() == ticks_when_silent) pc::cpu::halt();
        EXPECT_EQ(machine.now() - silent_at, vpc::normal_timer_period) << "the normal rate again";
    });
    ASSERT_EQ(result.outcome, vpc::Outcome::returned) << result.fault;
    EXPECT_FALSE(machine.speaker_on());
    EXPECT_FALSE(machine.timer_handler_installed());
    EXPECT_EQ(machine.channel0_period(), vpc::normal_timer_period);
    ASSERT_EQ(tests::music::tones(machine).size(), 1u);
    // A quarter note at tempo 120 has length 200, which lasts 200 + 100 = 300 ticks. Here it
    // sounds for all of them, unlike the 262 of the normal articulation.
    EXPECT_EQ(ticks(tests::music::tones(machine)[0].end - tests::music::tones(machine)[0].start), 300u);
}

TEST(MusicPlayer, StopEmptiesThePlayingQueue) {
    vpc::Machine machine;
    size_t changes_at_stop = 0;
    uint64_t new_tune_at = 0;
    vpc::RunResult result = tests::harness::run_after_start(machine, [&] {
        play_music(tests::music::text("mbcdefgab"));
        // At one timer interrupt a tick, a hundred halts end inside the first note, which sounds
        // for 262 ticks.
        for (int i = 0; i < 100; ++i) pc::cpu::halt();
        // An `ASSERT` in a lambda leaves only the lambda, so the checks after the run are still
        // carried out if it fails.
        ASSERT_TRUE(machine.speaker_on());
        stop_music_player();
        EXPECT_FALSE(machine.speaker_on());
        EXPECT_FALSE(machine.timer_handler_installed());
        EXPECT_EQ(machine.channel0_period(), vpc::normal_timer_period);
        // Read after the stop, so that switching the speaker off is counted and the index points
        // at the first later change.
        changes_at_stop = machine.speaker_timeline().size();
        // The wait of 2990 ticks outlasts the 7 * 299 = 2093 of the whole stopped tune, so a
        // leftover note would show up before the new one.
        uint64_t until = machine.now() + 10 * 299 * clocks_per_tick;
        while (machine.now() < until) pc::cpu::halt();
        new_tune_at = machine.now();
        play_music(tests::music::text("c"));  // an empty queue takes a new tune
    });
    ASSERT_EQ(result.outcome, vpc::Outcome::returned) << result.fault;
    std::vector<vpc::SpeakerChange> after(machine.speaker_timeline().begin() + static_cast<long>(changes_at_stop),
                                          machine.speaker_timeline().end());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front().clock, new_tune_at) << "nothing of the stopped tune plays on";
}

class VariableReferences : public testing::TestWithParam<const char*> {};

TEST_P(VariableReferences, PlayStringsAndTakeNumbers) {
    // The first name is in mixed case while the strings call it in capitals and in small letters,
    // so finding it must not depend on case.
    const MusicVariable variables[] = {
        {tests::music::text("Phrase"), tests::music::text("ceg"), 0},
        {tests::music::text("fast"), tests::music::text(""), 230},
        {tests::music::text("seventh"), tests::music::text(""), 7},
        {tests::music::text("five"), tests::music::text(""), 5},
        {tests::music::text("a"), tests::music::text("ceg"), 0},
    };
    vpc::Machine machine;
    tests::music::PlayedString played = tests::music::play_and_wait(machine, GetParam(), variables, 5);
    ASSERT_EQ(played.result.outcome, vpc::Outcome::returned) << played.result.fault;
    ASSERT_EQ(played.tones.size(), 7u);
    // The phrase in octave 4, again in octave 5, then one note after "<" has stepped back to 4. E
    // in octave 4, for example, is 5274 / 4 = 1318.5, rounded up to 1319.
    const uint32_t expected_hz[] = {1047, 1319, 1568, 2093, 2637, 3136, 1047};
    // Tempo 230 and length 7 from the variables, as the theme has them.
    const uint32_t sounding = tests::theme_model::read("t230l7c").notes.at(0).sounding;
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(played.tones[i].divisor, tests::theme_model::divisor_of(expected_hz[i])) << "note " << i;
        EXPECT_EQ(ticks(played.tones[i].end - played.tones[i].start), sounding) << "note " << i;
    }
}

// Every string spells the same seven notes, so one set of expected values serves them all.
INSTANTIATE_TEST_SUITE_P(MusicPlayer, VariableReferences,
                         testing::Values("t=fast;l=seventh;XPHRASE;o=five;xphrase;<c=seventh;",
                                         // blanks and tabs inside and around the names
                                         "t = fast ;l=sev enth;XPHRASE ;o=\tfive\t;x phr ase;<c=seventh ;",
                                         "t=fast;l=seventh;X P H R A S E ;o=five;x\tphrase\t; < c = s e v e n t h ;",
                                         "t=fast;l=seventh;Xa ;o=five;x a\t;<c=seventh;"));

TEST(MusicPlayer, PlaysTheSameStringWithoutVariables) {
    vpc::Machine machine;
    vpc::RunResult result = tests::harness::run_after_start(machine, [] {
        play_music(tests::music::text("t230l7cp24"));
        tests::music::wait_until_silent();
    });
    ASSERT_EQ(result.outcome, vpc::Outcome::returned) << result.fault;
    EXPECT_EQ(tests::music::tones(machine).size(), 1u);
}

}  // namespace
