// The page's own elementary functions: the double nearest the true value
// (the expected values are rounded from 400-bit arithmetic), where the C
// library gives that too and where it does not, with their symmetries and
// their edges.
#include "host/web/rounded_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

struct Case {
    const char* function;
    double x, nearest;
};

double apply(const char* function, double x) {
    switch (function[0]) {
    case 's': return host::web::rounded::sin(x);
    case 'c': return host::web::rounded::cos(x);
    case 't': return host::web::rounded::tan(x);
    case 'a': return host::web::rounded::atan(x);
    default: return host::web::rounded::exp(x);
    }
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(RoundedMath, GivesTheDoubleNearestTheTrueValue) {
    const Case cases[] = {
        {"sin", 0x1p-30, 0x1p-30},
        {"sin", 0x1p-1, 0x1.eaee8744b05f0p-2},
        {"sin", -0x1p+0, -0x1.aed548f090ceep-1},
        {"sin", 0x1.921fb54442d18p+0, 0x1p+0},                 // the double nearest pi/2
        {"sin", 0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53},  // ... and pi: what they miss it by
        {"sin", 0x1.8p+1, 0x1.210386db6d55bp-3},
        {"sin", 0x1.519999999999ap+5, -0x1.f49750f9cb9efp-1},
        {"sin", -0x1.eef73d21ddb48p+4, 0x1.d9601c84bf8c7p-2},  // the step table's; the C library: ...c8p-2
        {"sin", 0x1.41f34e68176a9p-2, 0x1.3cac23ab80381p-2},   // the step table's; the C library: ...82p-2
        {"sin", 0x1.e240c9fbe76c9p+16, -0x1.ff50e60ab53f9p-1},
        {"cos", 0x1p-30, 0x1p+0},
        {"cos", 0x1.999999999999ap-4, 0x1.fd712f9a817c1p-1},
        {"cos", -0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54},
        {"cos", 0x1.921fb54442d18p+1, -0x1p+0},
        {"cos", 0x1.921fb54442d18p+2, 0x1p+0},
        {"cos", 0x1.35f010662cc02p+2, 0x1.0a4784ab8bf25p-3},   // the step table's; the C library: ...24p-3
        {"cos", -0x1.c6f11f735a184p-1, 0x1.42d50a669b3b9p-1},  // the step table's; the C library: ...bap-1
        {"cos", 0x1.f44p+9, 0x1.8dbff75eb664fp-4},
        {"tan", 0x1.921fb54442d18p-1, 0x1.fffffffffffffp-1},
        {"tan", -0x1.3333333333333p-2, -0x1.3cc2a44e29998p-2},
        {"tan", 0x1.8p+0, 0x1.c33ed50b88777p+3},
        {"tan", 0x1.921fb54442d18p+0, 0x1.d02967c31cdb5p+53},
        {"tan", 0x1.015bf92172719p-7, 0x1.015d53f044684p-7},  // the filter's low corner at 48 kHz
        {"tan", 0x1.9136468f9231fp-2, 0x1.a71637bdb21bbp-2},  // its high corner at 44.1 kHz
        {"atan", 0x1p+0, 0x1.921fb54442d18p-1},
        {"atan", 0x1.0624dd2f1a9fcp-10, 0x1.0624d77516e16p-10},
        {"atan", 0x1.810624dd2f1aap-2, 0x1.704753ef5f0bep-2},
        {"atan", -0x1.4p+2, -0x1.5f97315254857p+0},
        {"atan", 0x1.2a05f2p+33, 0x1.921fb543d4de0p+0},
        {"atan", 0x1p-40, 0x1p-40},
        {"exp", -0x1.57254c2c98977p-10, 0x1.ff548a1603668p-1},  // the filter's DC pole at 48 kHz
        {"exp", 0x1p+0, 0x1.5bf0a8b145769p+1},
        {"exp", -0x1p+0, 0x1.78b56362cef38p-2},
        {"exp", -0x1.f8p+5, 0x1.1452b7723aed2p-91},
        {"exp", 0x1p-1, 0x1.a61298e1e069cp+0},
        {"exp", 0x1p-30, 0x1.00000004p+0},
        {"exp", 0x1.9p+6, 0x1.3494a9b171bf5p+144},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(same_bits(apply(c.function, c.x), c.nearest))
            << c.function << "(" << std::hexfloat << c.x << ") = " << apply(c.function, c.x) << ", nearest "
            << c.nearest;
}

TEST(RoundedMath, IsOddOrEvenAsTheFunctionIs) {
    for (int i = 1; i <= 4000; ++i) {
        double x = i * 0.0123456789;
        EXPECT_TRUE(same_bits(host::web::rounded::sin(-x), -host::web::rounded::sin(x))) << x;
        EXPECT_TRUE(same_bits(host::web::rounded::cos(-x), host::web::rounded::cos(x))) << x;
        EXPECT_TRUE(same_bits(host::web::rounded::tan(-x), -host::web::rounded::tan(x))) << x;
        EXPECT_TRUE(same_bits(host::web::rounded::atan(-x), -host::web::rounded::atan(x))) << x;
    }
}

// The C library is all but always as exact: never more than an ulp apart.
TEST(RoundedMath, IsWithinAnUlpOfTheCLibrary) {
    auto within_an_ulp = [](double a, double b) {
        return a == b || std::nextafter(a, INFINITY) == b || std::nextafter(a, -INFINITY) == b;
    };
    for (int i = -5000; i <= 5000; ++i) {
        double x = i * 0.0100001;
        EXPECT_TRUE(within_an_ulp(host::web::rounded::sin(x), std::sin(x))) << "sin " << x;
        EXPECT_TRUE(within_an_ulp(host::web::rounded::cos(x), std::cos(x))) << "cos " << x;
        EXPECT_TRUE(within_an_ulp(host::web::rounded::atan(x), std::atan(x))) << "atan " << x;
        EXPECT_TRUE(within_an_ulp(host::web::rounded::exp(x / 8), std::exp(x / 8))) << "exp " << x / 8;
        double angle = x * 0.03;  // tan within (-1.51, 1.51)
        EXPECT_TRUE(within_an_ulp(host::web::rounded::tan(angle), std::tan(angle))) << "tan " << angle;
    }
}

TEST(RoundedMath, KeepsZerosAndAnswersTheNonFinite) {
    EXPECT_TRUE(same_bits(host::web::rounded::sin(-0.0), -0.0));
    EXPECT_TRUE(same_bits(host::web::rounded::tan(-0.0), -0.0));
    EXPECT_TRUE(same_bits(host::web::rounded::atan(-0.0), -0.0));
    EXPECT_EQ(host::web::rounded::cos(0.0), 1.0);
    EXPECT_EQ(host::web::rounded::exp(0.0), 1.0);
    for (double bad : {INFINITY, -INFINITY, NAN}) {
        EXPECT_TRUE(std::isnan(host::web::rounded::sin(bad))) << bad;
        EXPECT_TRUE(std::isnan(host::web::rounded::cos(bad))) << bad;
        EXPECT_TRUE(std::isnan(host::web::rounded::tan(bad))) << bad;
    }
    EXPECT_TRUE(same_bits(host::web::rounded::atan(INFINITY), 0x1.921fb54442d18p+0));
    EXPECT_TRUE(same_bits(host::web::rounded::atan(-INFINITY), -0x1.921fb54442d18p+0));
    EXPECT_TRUE(std::isnan(host::web::rounded::atan(NAN)));
    EXPECT_EQ(host::web::rounded::exp(INFINITY), INFINITY);
    EXPECT_EQ(host::web::rounded::exp(-INFINITY), 0.0);
    EXPECT_EQ(host::web::rounded::exp(800), INFINITY);
    EXPECT_EQ(host::web::rounded::exp(-800), 0.0);
    EXPECT_TRUE(std::isnan(host::web::rounded::exp(NAN)));
}

}  // namespace
