// Which divisor each note gives channel 2: the tune model's divisor of the
// note's whole-hertz frequency, the frequencies worked out by hand from
// octave 6's (tests::theme_model::note_hz tells the rule).
#include <gtest/gtest.h>

#include "music_test_support.h"
#include "support/theme_model.h"

namespace {

struct PitchCase {
    const char* music;
    uint32_t hz;
};

void PrintTo(const PitchCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.music)) << " at " << c.hz << " Hz";
}

class NotePitch : public testing::TestWithParam<PitchCase> {};

TEST_P(NotePitch, SetsTheDivisorOfItsFrequency) {
    const PitchCase& c = GetParam();
    vpc::Machine machine;
    tests::music::PlayedString played = tests::music::play_and_wait(machine, c.music);
    ASSERT_EQ(played.result.outcome, vpc::Outcome::returned) << played.result.fault;
    ASSERT_EQ(played.tones.size(), 1u);
    EXPECT_EQ(played.tones[0].divisor, tests::theme_model::divisor_of(c.hz));
}

INSTANTIATE_TEST_SUITE_P(
    MusicPlayer, NotePitch,
    testing::Values(PitchCase{"o0c", 65},                        // 4186 / 64 = 65.4
                    PitchCase{"n1", 65}, PitchCase{"o2a", 440},  // 7040 / 16
                    PitchCase{"n34", 440}, PitchCase{"O2A", 440}, PitchCase{" o 2\ta", 440},
                    PitchCase{"c", 1047},                           // octave 4 at the start: 4186 / 4 = 1046.5
                    PitchCase{"o4c", 1047}, PitchCase{"o3f", 699},  // 5588 / 8 = 698.5
                    PitchCase{"o4g", 1568},                         // 6272 / 4
                    PitchCase{"o6c", 4186}, PitchCase{"o6b", 7902}, PitchCase{"n84", 7902},
                    PitchCase{"o4c#", 1109},                                                   // 4435 / 4 = 1108.75
                    PitchCase{"o4c+", 1109}, PitchCase{"o4d-", 1109}, PitchCase{"o1a-", 208},  // 6645 / 32 = 207.66
                    PitchCase{"o5<c", 1047}, PitchCase{"o3>c", 1047}, PitchCase{"o0<<c", 65},  // octave steps stop at 0
                    PitchCase{"o6>b", 7902}),                                                  // and at 6
    tests::music::CaseName());

}  // namespace
