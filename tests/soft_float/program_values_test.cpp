// Every value the program meets in floating point, through the intro's own
// formulas on this machine's float and on the DOS build's software single:
// all 8,640,000 clock readings of a day through the clock and the seeding
// to the art colour, all 2^24 random states through the draw, every text
// length through the centring, every fade level and delay-counter step.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "intro/intro.h"
#include "intro/single_formulas.h"
#include "soft_single.h"

namespace {

constexpr int32_t readings_per_day = 24 * 60 * 60 * 100;
constexpr uint32_t random_states = 1u << 24;
const dos::soft_float::Bits one_half = bits_of(0.5f);
const dos::soft_float::Bits state_unit = bits_of(0x1p-24f);

TEST(ProgramValues, EveryClockReadingSeedsAndColoursAlike) {
    std::array<int, 16> colours{};
    for (int32_t n = 0; n < readings_per_day; ++n) {
        float hard = clock_seconds<float>(n);
        SoftSingle soft = clock_seconds<SoftSingle>(n);
        ASSERT_EQ(soft.bits, bits_of(hard)) << "reading " << n;
        ASSERT_EQ(bits_of(hard), bits_of(static_cast<float>(static_cast<double>(n) / 100.0)))
            << "reading " << n << ": not the double quotient narrowed";
        // The seed is the widened value's bit pattern.
        ASSERT_EQ(bits_of(widened(hard)), bits_of(static_cast<double>(hard))) << "reading " << n;

        reset_intro_variables();
        seed_random(static_cast<double>(hard));
        float r = random_unit();
        ASSERT_EQ(unit_of_state<SoftSingle>(random_state).bits, bits_of(r)) << "reading " << n;
        int32_t colour = art_colour_of(r);
        ASSERT_EQ(art_colour_of(SoftSingle::of(r)), colour) << "reading " << n;
        ++colours[colour];
    }
    EXPECT_EQ(colours[0], 0);
    EXPECT_EQ(colours[15], 0);
    for (int colour = 1; colour <= 14; ++colour) {
        EXPECT_GE(colours[colour], 617103) << "colour " << colour;
        EXPECT_LE(colours[colour], 617240) << "colour " << colour;
    }
}

TEST(ProgramValues, EveryRandomStateDrawsAlike) {
    for (uint32_t k = 0; k < random_states; ++k) {
        float hard = unit_of_state<float>(k);
        SoftSingle soft = unit_of_state<SoftSingle>(k);
        ASSERT_EQ(soft.bits, bits_of(hard)) << "state " << k;
        // The DOS build multiplies by 2^-24, the exact reciprocal, for the division.
        ASSERT_EQ(dos::soft_float::multiply(dos::soft_float::from_unsigned(k), state_unit), soft.bits) << "state " << k;
        // r * 14 is rounded to a single: for some states just below a whole
        // number it reaches it (10785353 / 2^24 * 14 gives 9.0), and both
        // arithmetics must round it alike.
        int32_t colour = art_colour_of(soft);
        ASSERT_EQ(colour, art_colour_of(hard)) << "state " << k;
        ASSERT_GE(colour, 1);
        ASSERT_LE(colour, 14);
    }
}

TEST(ProgramValues, EveryTextLengthCentresAlike) {
    for (uint32_t length = 0; length <= UINT16_MAX; ++length) {
        auto l = static_cast<uint16_t>(length);
        int32_t column = centred_column<SoftSingle>(l);
        ASSERT_EQ(column, centred_column<float>(l)) << "length " << length;
        int32_t expected = length % 2 == 0 ? 41 - static_cast<int32_t>(length / 2)
                                           : 40 - 2 * static_cast<int32_t>(length / 4);
        ASSERT_EQ(column, expected) << "length " << length;
        // The DOS build halves by multiplying with 0.5.
        dos::soft_float::Bits whole = dos::soft_float::from_int(static_cast<int32_t>(length));
        ASSERT_EQ(dos::soft_float::multiply(whole, one_half),
                  dos::soft_float::divide(whole, dos::soft_float::from_int(2)));
    }
    const std::pair<uint16_t, int32_t> table[] = {{0, 41},  {1, 40},  {2, 40}, {3, 40}, {5, 38}, {55, 14},
                                                  {56, 13}, {57, 12}, {79, 2}, {80, 1}, {81, 0}};
    for (auto [length, column] : table) EXPECT_EQ(centred_column<SoftSingle>(length), column) << "length " << length;
}

TEST(ProgramValues, HalvesRoundToTheEvenNeighbour) {
    for (int32_t twice = -4001; twice <= 4001; twice += 2) {
        float hard = static_cast<float>(twice) / 2.0f;
        int32_t even = (twice - 1) / 2 % 2 == 0 ? (twice - 1) / 2 : (twice + 1) / 2;
        if (twice < 0) even = ((twice + 1) / 2) % 2 == 0 ? (twice + 1) / 2 : (twice - 1) / 2;
        ASSERT_EQ(round_to_even(hard), even) << hard;
        ASSERT_EQ(round_to_even(SoftSingle::of(hard)), even) << hard;
    }
    for (float x : {0.0f, 0.25f, 0.75f, 62.5f, 63.0f, 13.49999f, 13.50001f, -0.75f, 1000000.5f, 4194303.5f})
        EXPECT_EQ(round_to_even(SoftSingle::of(x)), round_to_even(x)) << x;
}

// show_credits' two fades and its delay loop, step by step, in the number type.
template <typename Single>
std::vector<int32_t> fade_levels(Single& after_in, Single& after_out) {
    std::vector<int32_t> levels;
    Single level = Single(0);
    while (level <= Single(63)) {
        levels.push_back(round_to_even(level));
        level = level + Single(1);
    }
    after_in = level;
    level = Single(63);
    while (level >= Single(0)) {
        levels.push_back(round_to_even(level));
        level = level + Single(-1);
    }
    after_out = level;
    return levels;
}

template <typename Single>
std::vector<Single> delay_counter() {
    std::vector<Single> values;
    Single counter = Single(1);
    while (counter <= Single(500)) {
        values.push_back(counter);
        counter = counter + Single(1);
    }
    values.push_back(counter);
    return values;
}

TEST(ProgramValues, FadeLevelsStepAlike) {
    float hard_in = 0, hard_out = 0;
    SoftSingle soft_in(0), soft_out(0);
    std::vector<int32_t> hard = fade_levels(hard_in, hard_out);
    std::vector<int32_t> soft = fade_levels(soft_in, soft_out);
    ASSERT_EQ(hard.size(), 128u);
    EXPECT_EQ(soft, hard);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(hard[i], i);
        EXPECT_EQ(hard[64 + i], 63 - i);
    }
    EXPECT_EQ(soft_in.bits, bits_of(hard_in));
    EXPECT_EQ(hard_in, 64.0f);
    EXPECT_EQ(soft_out.bits, bits_of(hard_out));
    EXPECT_EQ(hard_out, -1.0f);
}

TEST(ProgramValues, DelayCounterStepsAlike) {
    std::vector<float> hard = delay_counter<float>();
    std::vector<SoftSingle> soft = delay_counter<SoftSingle>();
    ASSERT_EQ(hard.size(), 501u) << "500 passes, then the counter at 501";
    ASSERT_EQ(soft.size(), hard.size());
    for (size_t i = 0; i < hard.size(); ++i) {
        EXPECT_EQ(soft[i].bits, bits_of(hard[i])) << "pass " << i;
        EXPECT_EQ(hard[i], static_cast<float>(i + 1));
    }
}

}  // namespace
