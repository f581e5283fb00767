// Each operation of the software single against this machine's own
// floating point (SSE, which rounds every single operation to the nearest,
// ties to even, as the coprocessor does): the same bits for operands drawn
// over the whole range of normal numbers whose results stay normal, and for
// the ties where rounding to even decides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "soft_single.h"

namespace {

using dos::soft_float::Bits;

// Draws per random test. The generator's seed is fixed, so a failing draw comes up again on the
// next run of the same build.
constexpr int draws = 2'000'000;

// A normal single with its biased exponent in [low, high] and either sign.
class RandomSingles {
public:
    // Both ends are inclusive. Exponent 0 also yields zeros and subnormals, which the truncation
    // test uses; 255 would yield infinities and NaNs.
    RandomSingles(int low, int high) : exponent_(low, high) {}
    float next() {
        Bits b = (static_cast<Bits>(engine_() & 1) << 31) | (static_cast<Bits>(exponent_(engine_)) << 23) |
                 (engine_() & 0x7FFFFF);
        return float_of(b);
    }
    uint32_t raw() { return engine_(); }

private:
    std::mt19937 engine_{20261223};
    std::uniform_int_distribution<int> exponent_;
};

// One operation in both arithmetics. The exponent range must keep the results normal or zero,
// since subnormal and overflowing results are outside what these tests compare.
struct BinaryCase {
    const char* name;
    Bits (*soft)(Bits, Bits);
    float (*hard)(float, float);
    int low_exponent, high_exponent;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the struct
// as raw bytes.
void PrintTo(const BinaryCase& c, std::ostream* os) {
    *os << c.name << " on exponents " << c.low_exponent << " to " << c.high_exponent;
}

class BinaryOperation : public testing::TestWithParam<BinaryCase> {};

TEST_P(BinaryOperation, GivesTheHardwareBitsForRandomOperands) {
    const BinaryCase& c = GetParam();
    RandomSingles singles(c.low_exponent, c.high_exponent);
    int mismatches = 0;
    for (int i = 0; i < draws && mismatches < 10; ++i) {
        float a = singles.next(), b = singles.next();
        // The two choices are drawn separately, so about one pair in 64 is an exact a and -a.
        // Independent draws would almost never give equal magnitudes.
        if (singles.raw() % 8 == 0) b = a;  // equal magnitudes: exact cancellation, or a doubling
        if (singles.raw() % 8 == 0) b = -b;
        // Bits are compared instead of values, because 0.0f == -0.0f would hide a wrong sign on a
        // zero result.
        Bits expected = bits_of(c.hard(a, b));
        Bits got = c.soft(bits_of(a), bits_of(b));
        if (got != expected) {
            ++mismatches;
            ADD_FAILURE() << c.name << "(" << std::hexfloat << a << ", " << b << "): " << float_of(got) << ", hardware "
                          << float_of(expected);
        }
    }
}

// Add and subtract stay normal from exponent 30: the last bit there is worth 2^-120, biased
// exponent 7, so no nonzero difference is smaller. Products of exponents 70 to 180 lie between 70
// + 70 - 127 = 13 and 180 + 180 - 127 + 1 = 234, quotients between 16 and 237. Widening a range
// needs the same sum done again.
INSTANTIATE_TEST_SUITE_P(
    SoftFloat, BinaryOperation,
    testing::Values(BinaryCase{"add", dos::soft_float::add, [](float a, float b) { return a + b; }, 30, 220},
                    BinaryCase{"subtract", dos::soft_float::subtract, [](float a, float b) { return a - b; }, 30, 220},
                    BinaryCase{"multiply", dos::soft_float::multiply, [](float a, float b) { return a * b; }, 70, 180},
                    BinaryCase{"divide", dos::soft_float::divide, [](float a, float b) { return a / b; }, 70, 180}),
    [](const testing::TestParamInfo<BinaryCase>& info) { return std::string(info.param.name); });

// The sign of a zero result matters here: -0 + -0 is -0, but 1 + -1 is +0. 0x1p-60f is small
// enough to vanish when added to 1, yet its square, 2^-120, is still normal.
TEST(SoftFloat, TakesZerosAsTheHardwareDoes) {
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 63.0f, 12582912.0f, 0x1p-60f};
    for (float a : values)
        for (float b : values) {
            EXPECT_EQ(dos::soft_float::add(bits_of(a), bits_of(b)), bits_of(a + b)) << a << " + " << b;
            EXPECT_EQ(dos::soft_float::subtract(bits_of(a), bits_of(b)), bits_of(a - b)) << a << " - " << b;
            EXPECT_EQ(dos::soft_float::multiply(bits_of(a), bits_of(b)), bits_of(a * b)) << a << " * " << b;
            // Division by either zero is left out, 0 / 0 included.
            if (b != 0.0f) {
                EXPECT_EQ(dos::soft_float::divide(bits_of(a), bits_of(b)), bits_of(a / b)) << a << " / " << b;
            }
        }
}

struct TieCase {
    const char* name;
    float a, b;
    float sum;  // rounded to even
};

// In decimal, to the last bit of a single.
void PrintTo(const TieCase& c, std::ostream* os) {
    char text[80];
    // Nine significant digits tell any two singles apart. A number takes at most 15 characters, so
    // the line needs 51 and its terminator.
    std::snprintf(text, sizeof text, "%.9g + %.9g = %.9g", double(c.a), double(c.b), double(c.sum));
    *os << text;
}

class RoundingTie : public testing::TestWithParam<TieCase> {};

TEST_P(RoundingTie, GoesToTheEvenNeighbour) {
    const TieCase& c = GetParam();
    // Checks the table and the machine's rounding first, so that a wrong expectation is not taken
    // for a fault of the software single.
    EXPECT_EQ(c.a + c.b, c.sum) << "the hardware itself";
    EXPECT_EQ(float_of(dos::soft_float::add(bits_of(c.a), bits_of(c.b))), c.sum);
}

// From 2^24 on, singles are 2 apart: 16777217 is halfway and falls back to 16777216, while
// 16777219 goes up to 16777220. From 2^23 to 2^24 they are 1 apart, so adding 12582912 (1.5 *
// 2^23) rounds a small number to a whole one: 2.5 gives 12582914.5, which goes to the even
// 12582914, that is 2.
INSTANTIATE_TEST_SUITE_P(
    SoftFloat, RoundingTie,
    testing::Values(TieCase{"halfway_down_to_even", 16777216.0f, 1.0f, 16777216.0f},
                    TieCase{"halfway_up_to_even", 16777218.0f, 1.0f, 16777220.0f},
                    TieCase{"past_halfway", 16777218.0f, 1.0000001f, 16777220.0f},
                    // the rounding of whole numbers
                    TieCase{"whole_of_0_5", 12582912.0f, 0.5f, 12582912.0f},
                    TieCase{"whole_of_1_5", 12582912.0f, 1.5f, 12582914.0f},
                    TieCase{"whole_of_2_5", 12582912.0f, 2.5f, 12582914.0f},
                    TieCase{"whole_of_minus_0_5", 12582912.0f, -0.5f, 12582912.0f},
                    TieCase{"whole_of_minus_1_5", 12582912.0f, -1.5f, 12582910.0f},
                    TieCase{"whole_of_40_5", 12582912.0f, 40.5f, 12582952.0f},
                    TieCase{"whole_of_13_5", 12582912.0f, 13.5f, 12582926.0f},
                    TieCase{"one_and_half_its_ulp", 1.0f, 0x1p-24f, 1.0f},
                    TieCase{"odd_above_one_and_half_its_ulp", 0x1.000002p0f, 0x1p-24f, 0x1.000004p0f}),
    [](const testing::TestParamInfo<TieCase>& info) { return std::string(info.param.name); });

TEST(SoftFloat, ConvertsIntegersAsTheHardwareDoes) {
    for (int32_t i = -70000; i <= 70000; ++i)
        ASSERT_EQ(dos::soft_float::from_int(i), bits_of(static_cast<float>(i))) << i;
    // A single holds 24 significant bits, so whole numbers past 2^24 start to round: 16777217 to
    // 16777216, INT32_MAX up to 2^31.
    const int32_t edges[] = {16777215,  16777216,  16777217,  16777218,  16777219,
                             -16777217, -16777219, INT32_MAX, INT32_MIN, INT32_MIN + 1};
    for (int32_t i : edges) EXPECT_EQ(dos::soft_float::from_int(i), bits_of(static_cast<float>(i))) << i;
    // Just below 2^32 singles are 256 apart. 0xFFFFFF7F is under the halfway point and goes to
    // 0xFFFFFF00; 0xFFFFFF80 is the tie and carries up to 2^32.
    const uint32_t unsigned_edges[] = {0, 1, 16777215, 16777217, 0x80000000u, 0xFFFFFF7Fu, 0xFFFFFF80u, 0xFFFFFFFFu};
    for (uint32_t u : unsigned_edges) EXPECT_EQ(dos::soft_float::from_unsigned(u), bits_of(static_cast<float>(u))) << u;
    // Only raw() is used, so the exponent range plays no part.
    RandomSingles singles(1, 1);
    for (int n = 0; n < draws; ++n) {
        uint32_t u = singles.raw();
        ASSERT_EQ(dos::soft_float::from_unsigned(u), bits_of(static_cast<float>(u))) << u;
        // The same 32 bits taken as signed, so that from_int gets negative numbers for u from 2^31
        // up.
        auto i = static_cast<int32_t>(u);
        ASSERT_EQ(dos::soft_float::from_int(i), bits_of(static_cast<float>(i))) << i;
    }
}

TEST(SoftFloat, TruncatesTowardsZeroAsTheHardwareDoes) {
    // Exponent 158 starts at 2^31, where the hardware-side cast to int32_t is undefined. Exponents
    // up to 126 are magnitudes below 1, so about four draws in five must truncate to 0.
    RandomSingles singles(0, 157);  // every magnitude below 2^31
    for (int n = 0; n < draws; ++n) {
        float f = singles.next();
        ASSERT_EQ(dos::soft_float::to_int(bits_of(f)), static_cast<int32_t>(f)) << std::hexfloat << f;
    }
    for (float f : {0.0f, -0.0f, 0.5f, -0.5f, 0.99999994f, 1.0f, -1.0f, 1.5f, -1.5f, 63.99999f, 2147483520.0f})
        EXPECT_EQ(dos::soft_float::to_int(bits_of(f)), static_cast<int32_t>(f)) << f;
}

TEST(SoftFloat, ComparesAsTheHardwareDoes) {
    RandomSingles singles(1, 254);
    for (int n = 0; n < draws; ++n) {
        // Of each eight draws two compare a value with itself and one with its negation; the other
        // five are independent.
        float a = singles.next(), b = n % 4 == 0 ? a : singles.next();
        if (n % 8 == 1) b = -a;
        // Exactly -1, 0 or 1 is required, not just the right sign.
        int expected = (a > b) - (a < b);
        ASSERT_EQ(dos::soft_float::compare(bits_of(a), bits_of(b)), expected) << a << " " << b;
    }
    // Zeros of opposite sign differ in their bits but must compare equal.
    EXPECT_EQ(dos::soft_float::compare(bits_of(0.0f), bits_of(-0.0f)), 0);
    EXPECT_EQ(dos::soft_float::compare(bits_of(-0.0f), bits_of(0.0f)), 0);
    EXPECT_EQ(dos::soft_float::compare(bits_of(-1.0f), bits_of(0.0f)), -1);
    EXPECT_EQ(dos::soft_float::compare(bits_of(500.0f), bits_of(501.0f)), -1);
}

}  // namespace
