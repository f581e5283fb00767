// The page's round: the C library's, bit for bit, on the doubles where
// rounding is easy to get wrong.
#include "host/web/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

TEST(Rounding, IsTheCLibrarysRound) {
    // 2.5 must give 3, where rounding to even gives 2. The double just below 0.5 must give 0,
    // though adding 0.5 to it already rounds up to 1. 4503599627370495.5 is the last half below
    // 2^52, from where on every double is whole.
    const double cases[] = {0.0,
                            -0.0,
                            0.3,
                            -0.3,
                            0.5,
                            -0.5,
                            1.5,
                            -1.5,
                            2.5,
                            -2.5,
                            0x1.fffffffffffffp-2,
                            -0x1.fffffffffffffp-2,
                            0x1.0000000000001p-1,
                            511.49999999999994,
                            511.5,
                            255.99999999999997,
                            4503599627370495.5,
                            -4503599627370495.5,
                            4503599627370496.0,
                            9007199254740994.0,
                            1e300,
                            -1e300,
                            0x1p-1074,
                            INFINITY,
                            -INFINITY};
    for (double x : cases) {
        double mine = host::web::round_half_away(x), library = std::round(x);
        // The bytes are compared because == takes 0.0 and -0.0 for equal, and the sign must
        // survive: -0.3 rounds to -0.0.
        EXPECT_EQ(std::memcmp(&mine, &library, sizeof mine), 0)
            << std::hexfloat << x << ": " << mine << ", the C library " << library;
    }
    // Kept out of the table, since two NaNs may differ in their bits and a byte comparison could
    // fail for no good reason.
    EXPECT_TRUE(std::isnan(host::web::round_half_away(NAN)));
}

}  // namespace
