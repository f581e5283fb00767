/*
 * Runs the title screen and the routines behind it on a simulated machine, then compares screen
 * cells, cursor, output and global variables with figures worked out beforehand. The clock reading
 * seeds the generator, one draw from it gives the art colour, and that colour fills the high byte
 * of the cells the title prints. The generator's state, the art colour and the error number are
 * globals that outlive a machine, so tests set or reset the state before they depend on it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>

#include "intro/intro.h"
#include "intro/single_formulas.h"
#include "services/screen.h"
#include "support/program_harness.h"

namespace {

using tests::harness::run_after_start;

vpc::Setup at_time(uint8_t h, uint8_t m, uint8_t s, uint8_t c) {
    vpc::Setup setup;
    setup.time_of_day = {h, m, s, c};
    return setup;
}

TEST(TitleScreen, LeavesLogoAndSignatureInPlaceCellByCell) {
    vpc::Machine machine(at_time(12, 0, 0, 0));  // art colour 8
    vpc::RunResult result = run_after_start(machine, [] { title_screen(); });
    ASSERT_EQ(result.outcome, vpc::Outcome::returned) << result.fault;
    const uint16_t colour = 8;

    std::array<std::array<uint16_t, 80>, 25> expected{};
    for (auto& row : expected) row.fill(0x0720);  // cleared before the colour was set
    // The logo fills rows 4 to 19 and columns 12 to 67, counted from 0, with the character in a
    // cell's low byte and the colour in its high byte.
    for (int n = 0; n < 16; ++n)
        for (int p = 0; p < 56; ++p) expected[4 + n][12 + p] = static_cast<uint16_t>(logo_rows[n][p] | colour << 8);
    const std::string signature = std::string(30, ' ') + "\xF9 Dusk Lantern 07 \xF9";
    // The 30 leading spaces are printed too, so they carry colour 8 and not the cleared screen's
    // 7. The inner cast matters where char is signed: 0xF9 would extend to a negative number and
    // overwrite the colour byte.
    for (size_t c = 0; c < signature.size(); ++c)
        expected[22][c] = static_cast<uint16_t>(static_cast<uint8_t>(signature[c]) | colour << 8);

    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            ASSERT_EQ(machine.text_cell(row, column), expected[row][column])
                << "row " << row + 1 << " column " << column + 1;
    EXPECT_EQ(machine.cursor_row(), 23);
    EXPECT_EQ(machine.cursor_column(), 0);
    EXPECT_EQ(machine.cursor_shape() & 0x2000, 0x2000) << "the cursor stays hidden";
    EXPECT_EQ(art_colour, colour);
}

TEST(TitleScreen, RedirectedOutputGetsTheTextsAndTheScreenTheClearing) {
    vpc::Setup setup = at_time(0, 0, 0, 0);
    setup.stdout_is_console = false;
    vpc::Machine machine(setup);
    ASSERT_EQ(run_after_start(machine, [] { title_screen(); }).outcome, vpc::Outcome::returned);

    EXPECT_EQ(tests::harness::stdout_text(machine), tests::harness::title_screen_file_bytes());
    for (int row = 0; row < 25; ++row) EXPECT_EQ(tests::harness::row_text(machine, row), std::string(80, ' '));
}

struct ClockCase {
    pc::dos::TimeOfDay time;
    uint32_t state_after_draw;
    int16_t colour;
};

TEST(ArtColour, FollowsTheClockReading) {
    // Each row agrees with 1 + floor(14 * state / 2^24): for noon, 9236419 / 16777216 is about
    // 0.5505, times 14 is 7.7, giving colour 8.
    const ClockCase cases[] = {
        {{0, 0, 0, 0}, 12820163, 11},
        {{12, 0, 0, 0}, 9236419, 8},
        {{23, 59, 59, 99}, 6717635, 6},
    };
    for (const ClockCase& c : cases) {
        vpc::Setup setup;
        setup.time_of_day = c.time;
        vpc::Machine machine(setup);
        int16_t colour = 0;
        machine.run([&] {
            // Seeding keeps the state's low byte, so without this reset the draw would also depend
            // on what ran before.
            reset_intro_variables();
            colour = draw_art_colour();
        });
        EXPECT_EQ(colour, c.colour) << int(c.time.hours);
        EXPECT_EQ(random_state, c.state_after_draw) << int(c.time.hours);
    }
}

TEST(ArtColour, ClockValuesAreTheNearestSingles) {
    vpc::Machine machine(at_time(12, 0, 0, 0));
    float noon = 0, last = 0;
    machine.run([&] {
        noon = seconds_since_midnight();
        vpc::Machine::active().set_time_of_day({23, 59, 59, 99});
        last = seconds_since_midnight();
    });
    EXPECT_EQ(noon, 43200.0f);
    // Singles of this size lie 1/128 apart, and 86399.99 is nearest to 86399 + 127/128.
    EXPECT_EQ(last, 86399.9921875f);
    seed_random(43200.0);
    // The double 43200.0 begins with the words 40E5 and 1800, whose exclusive or is 58E5. The
    // shift drops the low byte, which seeding does not set.
    EXPECT_EQ(random_state >> 8, 0x58E5u);
}

TEST(ArtColour, EveryColourOneToFourteenOverADay) {
    std::array<int, 16> counts{};
    vpc::Machine machine;
    machine.run([&] {
        vpc::Machine& m = vpc::Machine::active();
        // Takes every hundredth of a second in a day; the last, 8639999, splits into 23:59:59.99.
        for (int n = 0; n < 8640000; ++n) {
            m.set_time_of_day({static_cast<uint8_t>(n / 360000), static_cast<uint8_t>(n / 6000 % 60),
                               static_cast<uint8_t>(n / 100 % 60), static_cast<uint8_t>(n % 100)});
            reset_intro_variables();
            int16_t colour = draw_art_colour();
            // These bounds protect the index into counts. A failure leaves only the lambda, so the
            // checks after the run still take place.
            ASSERT_GE(colour, 0);
            ASSERT_LE(colour, 15);
            ++counts[colour];
        }
    });
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[15], 0);
    for (int colour = 1; colour <= 14; ++colour) {
        // An even share would be 8640000 / 14, about 617143 draws for each colour.
        EXPECT_GE(counts[colour], 617103) << colour;
        EXPECT_LE(counts[colour], 617240) << colour;
    }
}

// Comparing bits tells 0.0 from -0.0, which == takes as equal.
uint64_t double_bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(Widened, IsTheExactDoubleOfEveryClockValueZeroAndNormalSingle) {
    for (int32_t n = 0; n < 8640000; ++n) {
        float seconds = clock_seconds<float>(n);
        ASSERT_EQ(double_bits(widened(seconds)), double_bits(static_cast<double>(seconds))) << "reading " << n;
    }
    for (float value :
         {0.0f, -0.0f, 1.0f, -1.5f, 0.01f, std::numeric_limits<float>::min(), -std::numeric_limits<float>::min(),
          std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 16777215.0f, 1.0f / 3.0f})
        EXPECT_EQ(double_bits(widened(value)), double_bits(static_cast<double>(value))) << value;
}

TEST(SeedRandom, KeepsTheLowByte) {
    for (uint32_t low : {0x00u, 0x5Au, 0xFFu}) {
        random_state = 0x123400 | low;
        seed_random(1.0);
        // The double 1.0 begins with 3FF0 and 0000, so the upper 16 bits become 3FF0 whatever they
        // were.
        EXPECT_EQ(random_state, 0x3FF000u | low);
    }
}

TEST(RandomUnit, StepsTheGeneratorAndScalesExactly) {
    random_state = 0;
    // Exact equality holds because a 24-bit state fits a single and dividing by a power of two
    // loses nothing.
    EXPECT_EQ(random_unit(), 12820163.0f / 16777216.0f);
    EXPECT_EQ(random_state, 12820163u);
    random_state = 0xFFFFFF;
    random_unit();
    // The product can need 48 bits, so it is worked out in 64 before being cut to 24.
    EXPECT_EQ(random_state, (0xFFFFFFull * 0xFD43FD + 0xC39EC3) % 0x1000000);
}

struct CentringCase {
    int length;
    int first_column;  // 1-based
};

TEST(PrintCentred, PutsTextAtTheRoundedColumn) {
    // The columns agree with 41 minus half the length, halves going to the even number: length 3
    // gives 39.5 and so 40, length 5 gives 38.5 and so 38.
    const CentringCase cases[] = {{1, 40}, {2, 40}, {3, 40}, {5, 38}, {55, 14}, {56, 13}, {57, 12}, {79, 2}, {80, 1}};
    for (const CentringCase& c : cases) {
        vpc::Machine machine;
        // Static because the lambda below captures nothing.
        static std::string text;
        text = std::string(static_cast<size_t>(c.length), 'x');
        ASSERT_EQ(run_after_start(machine,
                                  [] {
                                      print_centred(7, {reinterpret_cast<const uint8_t*>(text.data()),
                                                        static_cast<uint16_t>(text.size())});
                                  })
                      .outcome,
                  vpc::Outcome::returned);
        std::string row = tests::harness::row_text(machine, 6);
        EXPECT_EQ(row.find('x'), static_cast<size_t>(c.first_column - 1)) << c.length;
        // Checking both ends shows the text whole: length 5 from column 38 covers indexes 37 to
        // 41.
        EXPECT_EQ(row.rfind('x'), static_cast<size_t>(c.first_column + c.length - 2)) << c.length;
    }
}

TEST(PrintCentred, EmptyTextMovesTheCursorOnly) {
    vpc::Machine machine;
    run_after_start(machine, [] { print_centred(3, {nullptr, 0}); });
    EXPECT_EQ(machine.cursor_row(), 2);
    // Length 0 gives column 41, which is 40 when counted from 0.
    EXPECT_EQ(machine.cursor_column(), 40);
}

TEST(PrintCentred, TooLongATextFailsInLocate) {
    vpc::Setup no_prompt;
    no_prompt.stdin_is_console = false;
    vpc::Machine machine(no_prompt);
    static const std::string text(81, 'x');
    vpc::RunResult result = run_after_start(machine, [] {
        print_centred(7, {reinterpret_cast<const uint8_t*>(text.data()), 81});
    });
    // The run ends with exit code 0 even so, which leaves error_number to tell the failure. By the
    // same rule 81 characters give 0.5 and so column 0, left of the first column.
    EXPECT_EQ(result.outcome, vpc::Outcome::exited);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(error_number, 5);
    EXPECT_EQ(tests::harness::row_text(machine, 6).find('x'), std::string::npos);
}

}  // namespace
