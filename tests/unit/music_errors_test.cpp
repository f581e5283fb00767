// Every malformed music string ends the run with "Illegal function call";
// no memory for the note queue ends it with "Out of memory".
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "music_test_support.h"
#include "services/music_reader.h"

namespace {

vpc::Setup redirected_output() {
    vpc::Setup setup;
    setup.stdout_is_console = false;  // the report lands in stdout_bytes, and no prompt waits
    return setup;
}

const int32_t too_high_tempo = 256;
const MusicVariable error_variables[] = {
    {tests::music::text("tune"), tests::music::text("cde"), 0},
    {tests::music::text("high"), tests::music::text(""), too_high_tempo},
    {tests::music::text("below"), tests::music::text(""), -1},
    {tests::music::text("self"), tests::music::text("cxself;"), 0},
    {tests::music::text("bad"), tests::music::text("c h"), 0},
};

class MalformedMusic : public testing::TestWithParam<const char*> {};

TEST_P(MalformedMusic, EndsTheRunWithIllegalFunctionCall) {
    vpc::Machine machine(redirected_output());
    vpc::RunResult result = tests::harness::run_after_start(machine, [] {
        play_music(tests::music::text(GetParam()), error_variables, std::size(error_variables));
        ADD_FAILURE() << "play_music returned";
    });
    EXPECT_EQ(result.outcome, vpc::Outcome::exited) << result.fault;
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(error_number, 5);
    EXPECT_NE(tests::harness::stdout_text(machine).find("Illegal function call"), std::string::npos);
    EXPECT_FALSE(machine.speaker_on());
    EXPECT_FALSE(machine.timer_handler_installed());
    EXPECT_EQ(machine.channel0_period(), vpc::normal_timer_period);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    MusicPlayer, MalformedMusic,
    testing::Values(
        // letters and signs that are no command
        "h", "c z", "1", "c4;4", "#", ".", ";", "=", "\x01", "c\xFF", "mx", "m", "m.",
        // missing numbers
        "t", "l", "o", "p", "n", "o-1", "tx",
        // numbers out of range
        "t31", "t256", "t99999999999999999999", "l0", "l65", "o7", "p65", "n85", "c65", "d128.",
        // ... read with the blanks inside them skipped
        "t2 56", "t 3\t1", "l6 5", "c4 4 4", "p 6 5", "n8 5",
        // sharps and flats that leave the scale
        "b#", "b+", "e#", "E+", "c-", "f-",
        // variables: unknown, unterminated, out of range, refused inside
        "xnone;", "x", "xtune", "t=none;", "t=high;", "t=below;", "c=high;", "xbad;", "xtu ne", "xt une;x",
        // an error after playback began leaves the speaker and timer given back
        "mbccccccccccccccccccccccccccccccccccccccccccccccccccch",
        // a string that plays itself
        "xself;"));
// clang-format on

// "xv1;" plays v1, which plays v2, ... down to v`count`, which plays a note;
// `blank` stands between every piece of the calls.
class VariableChain {
public:
    explicit VariableChain(int count, const std::string& blank = "") : names_(count), strings_(count) {
        for (int i = 0; i < count; ++i) {
            names_[i] = "v" + std::to_string(i + 1);
            strings_[i] = i + 1 == count ? "c" : call(i + 2, blank);
        }
        for (int i = 0; i < count; ++i) variables_.push_back({as_text(names_[i]), as_text(strings_[i]), 0});
    }
    static std::string call(int n, const std::string& blank) {
        return "x" + blank + "v" + blank + std::to_string(n) + blank + ";" + blank;
    }
    const MusicVariable* variables() const { return variables_.data(); }
    uint16_t count() const { return static_cast<uint16_t>(variables_.size()); }

private:
    static Text as_text(const std::string& s) {
        return {reinterpret_cast<const uint8_t*>(s.data()), static_cast<uint16_t>(s.size())};
    }
    std::vector<std::string> names_, strings_;
    std::vector<MusicVariable> variables_;
};

class NestedVariables : public testing::TestWithParam<const char*> {};

TEST_P(NestedVariables, PlayToTheDepthLimitAndOneMoreIsRefused) {
    const std::string blank = GetParam();
    const std::string music = VariableChain::call(1, blank);
    // The music string counts as the first string deep: 7 nested X play.
    VariableChain deepest(max_music_string_depth - 1, blank);
    vpc::Machine machine;
    tests::music::PlayedString played = tests::music::play_and_wait(machine, music.c_str(), deepest.variables(),
                                                                    deepest.count());
    ASSERT_EQ(played.result.outcome, vpc::Outcome::returned) << played.result.fault;
    EXPECT_EQ(played.tones.size(), 1u);

    // 8 nested X are refused.
    VariableChain too_deep(max_music_string_depth, blank);
    vpc::Machine refusing(redirected_output());
    vpc::RunResult result = tests::harness::run_after_start(refusing, [&] {
        play_music(tests::music::text(music.c_str()), too_deep.variables(), too_deep.count());
    });
    EXPECT_EQ(result.outcome, vpc::Outcome::exited);
    EXPECT_EQ(error_number, 5);
}

INSTANTIATE_TEST_SUITE_P(MusicPlayer, NestedVariables, testing::Values("", " ", "\t", " \t "));

TEST(MusicPlayer, NoteQueueRetriesOnceThenRunsOutOfMemory) {
    vpc::Setup once = redirected_output();
    once.failing_allocations = 1;
    vpc::Machine recovered(once);
    EXPECT_EQ(tests::music::play_and_wait(recovered, "c").tones.size(), 1u);
    EXPECT_EQ(error_number, 0);

    vpc::Setup twice = redirected_output();
    twice.failing_allocations = 2;
    vpc::Machine machine(twice);
    vpc::RunResult result = tests::harness::run_after_start(machine, [] { ADD_FAILURE() << "start-up went on"; });
    EXPECT_EQ(result.outcome, vpc::Outcome::exited);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(error_number, 7);
    EXPECT_NE(tests::harness::stdout_text(machine).find("Out of memory"), std::string::npos);
}

}  // namespace
