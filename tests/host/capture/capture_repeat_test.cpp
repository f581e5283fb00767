// Captures are reproducible: the same options give the same bytes, and the
// options that steer the run (clock reading, key presses) do steer it.
#include <gtest/gtest.h>

#include <string>

#include "capture_support.h"
#include "captured_files.h"

namespace tests::capture {
namespace {

double seconds_of(const std::vector<uint8_t>& wav) {
    std::string error;
    Sound sound = decode_wav(wav, error);
    EXPECT_EQ(error, "");
    return static_cast<double>(sound.samples.size()) / sound.sample_rate;
}

TEST(CaptureRepeat, SameOptionsGiveTheSameBytes) {
    const std::vector<std::string> options = {"--time", "07:30:15.42", "--key-at", "13.5", "--scale", "2"};
    CapturedFiles first = capture_without_video(options), second = capture_without_video(options);
    ASSERT_FALSE(first.wav.empty());
    ASSERT_FALSE(first.title.empty());
    ASSERT_FALSE(first.credits.empty());
    EXPECT_TRUE(first.wav == second.wav);
    EXPECT_TRUE(first.title == second.title);
    EXPECT_TRUE(first.credits == second.credits);
}

TEST(CaptureRepeat, AnotherClockReadingGivesAnotherTitle) {
    CapturedFiles midnight = capture_without_video({"--time", "00:00:00.00"}),
                  noon = capture_without_video({"--time", "12:00:00.00"});
    EXPECT_FALSE(midnight.title == noon.title);
    EXPECT_TRUE(midnight.wav == noon.wav) << "the clock picks a colour, not the tune";
}

struct KeyCase {
    const char* key_at;
    double min_shortening, max_shortening;  // seconds, against a run without keys
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "--key-at " << c.key_at << " shortens the run by " << c.min_shortening;
    if (c.max_shortening != c.min_shortening) *os << " to " << c.max_shortening;
    *os << " s";
}

// key_at_13_5 for a key at 13.5 s.
std::string key_case_name(const ::testing::TestParamInfo<KeyCase>& info) {
    std::string name = "key_at_";
    for (const char* c = info.param.key_at; *c != 0; ++c) name += *c == '.' ? '_' : *c;
    return name;
}

class KeyPress : public ::testing::TestWithParam<KeyCase> {};

// The credits hold (about 13.1 to 15.0 s into the run) is the only moment a
// key changes anything; the hold lasts about two seconds.
TEST_P(KeyPress, EndsTheCreditsHoldOnlyWhileItLasts) {
    static const double unpressed = seconds_of(capture_without_video({}).wav);
    double pressed = seconds_of(capture_without_video({"--key-at", GetParam().key_at}).wav);
    EXPECT_GE(unpressed - pressed, GetParam().min_shortening);
    EXPECT_LE(unpressed - pressed, GetParam().max_shortening);
}

INSTANTIATE_TEST_SUITE_P(Moments, KeyPress,
                         ::testing::Values(KeyCase{"0", 0, 0}, KeyCase{"5.25", 0, 0}, KeyCase{"13.5", 1.0, 2.0},
                                           KeyCase{"100", 0, 0}),
                         key_case_name);

}  // namespace
}  // namespace tests::capture
