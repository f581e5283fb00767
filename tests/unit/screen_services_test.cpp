/*
 * Calls the screen, text, palette and waiting services directly, with a new machine for each test
 * or table row, and checks the machine's records once the run is over. The services have to be
 * started first: run_after_start sees to that, while the waiting tests call start_services
 * themselves. The services count rows and columns from 1, but row_text, text_cell and the cursor
 * readings count from 0. A refused call ends the run and leaves its number in the global
 * error_number.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fonts/font8x8.h"
#include "services/screen.h"
#include "support/program_harness.h"

namespace {

using tests::harness::run_after_start;

Text text_of(const std::string& s) {
    static std::vector<std::string> keep;  // texts must outlive the run
    keep.push_back(s);
    return {reinterpret_cast<const uint8_t*>(keep.back().data()), static_cast<uint16_t>(keep.back().size())};
}

struct CallCase {
    const char* what;
    std::function<void()> call;
    bool fails;
};

// Many cases stand in pairs on either side of a limit, such as columns 80 and 81 or foregrounds 31
// and 32. Some limits depend on the mode, so those cases switch to mode 13 first. A palette value
// has six usable bits in each of three bytes: 0x3F3F3F is the largest, and 0x40 sets a bit outside
// them.
TEST(ScreenServices, RefuseEveryInvalidArgumentWithError5) {
    // clang-format off
    const std::vector<CallCase> cases = {
        {"locate row 0", [] { locate(0, 1); }, true},
        {"locate row 26", [] { locate(26, 1); }, true},
        {"locate row 25 with the key line off", [] { locate(25, 1); }, false},
        {"locate column 0", [] { locate(1, 0); }, true},
        {"locate column 81", [] { locate(1, 81); }, true},
        {"locate column 80", [] { locate(1, 80); }, false},
        {"foreground 31", [] { set_colour(31); }, false},
        {"foreground 32", [] { set_colour(32); }, true},
        {"foreground -1", [] { set_colour(-1); }, true},
        {"background 16", [] { set_colour(7, 16); }, true},
        {"background 15", [] { set_colour(7, 15); }, false},
        {"mode 1", [] { set_screen_mode(1); }, true},
        {"palette in text mode", [] { set_palette(1, 0); }, true},
        {"code 256", [] { char_text(256); }, true},
        {"code -1", [] { char_text(-1); }, true},
        {"code 255", [] { char_text(255); }, false},
        {"negative wait", [] { sleep_or_key(-1); }, true},
        {"mode 13 colour 255", [] { set_screen_mode(13); set_colour(255); }, false},
        {"mode 13 colour 256", [] { set_screen_mode(13); set_colour(256); }, true},
        {"mode 13 second colour", [] { set_screen_mode(13); set_colour(1, 1); }, true},
        {"mode 13 locate column 41", [] { set_screen_mode(13); locate(1, 41); }, true},
        {"palette entry 256", [] { set_screen_mode(13); set_palette(256, 0); }, true},
        {"palette value with another bit", [] { set_screen_mode(13); set_palette(250, 0x40); }, true},
        {"palette value negative", [] { set_screen_mode(13); set_palette(250, -1); }, true},
        {"palette full white", [] { set_screen_mode(13); set_palette(250, 0x3F3F3F); }, false},
    };
    // clang-format on
    vpc::Setup no_prompt;
    // Otherwise an error would show the prompt and wait for a key, and none is queued.
    no_prompt.stdin_is_console = false;
    for (const CallCase& c : cases) {
        vpc::Machine machine(no_prompt);
        vpc::RunResult result = run_after_start(machine, c.call);
        if (c.fails) {
            EXPECT_EQ(result.outcome, vpc::Outcome::exited) << c.what;
            EXPECT_EQ(error_number, 5) << c.what;
            EXPECT_EQ(result.exit_code, 0) << c.what;
        } else {
            EXPECT_EQ(result.outcome, vpc::Outcome::returned) << c.what << ": " << result.fault;
        }
    }
}

TEST(ScreenServices, Mode13NeedsTheAdapterAndLeavesTheModeAlone) {
    vpc::Setup setup;
    setup.has_vga = false;
    setup.stdin_is_console = false;
    vpc::Machine machine(setup);
    vpc::RunResult result = run_after_start(machine, [] { set_screen_mode(13); });
    EXPECT_EQ(result.outcome, vpc::Outcome::exited);
    EXPECT_EQ(error_number, 5);
    EXPECT_EQ(machine.mode(), 0x03);
    EXPECT_TRUE(machine.mode_history().empty());
}

TEST(ScreenServices, ColourAttributeCombinesBlinkBackgroundAndForeground) {
    vpc::Machine machine;
    run_after_start(machine, [] {
        set_colour(20, 11);  // blinking red on cyan (background kept to 8 colours)
        print_text(text_of("a"));
        set_colour(9);  // background kept
        print_text(text_of("b"));
    });
    // The attribute is the high byte of a cell. Foreground 20 is 16 + 4, where the 16 turns into
    // the blink bit, 128; background 11 loses its 8 and leaves 3. That makes 128 + 48 + 4 = 180.
    EXPECT_EQ(machine.text_cell(0, 0), (128 + 16 * 3 + 4) << 8 | 'a');
    EXPECT_EQ(machine.text_cell(0, 1), (16 * 3 + 9) << 8 | 'b');
}

TEST(ScreenServices, TextThatDoesNotFitStartsOnTheNextLine) {
    vpc::Machine machine;
    run_after_start(machine, [] {
        // Columns 75 to 80 have room for six characters, so the ten move down as a whole and row 1
        // stays blank.
        locate(1, 75);
        print_text(text_of("0123456789"));  // too long for the rest of row 1
        locate(3, 1);
        print_text(text_of(std::string(85, 'w')));  // longer than a line: wraps at the edge
    });
    EXPECT_EQ(tests::harness::row_text(machine, 0), std::string(80, ' '));
    EXPECT_EQ(tests::harness::row_text(machine, 1).substr(0, 11), "0123456789 ");
    EXPECT_EQ(tests::harness::row_text(machine, 2), std::string(80, 'w'));
    EXPECT_EQ(tests::harness::row_text(machine, 3).substr(0, 6), "wwwww ");
    // Of the 85 characters, 80 fill row 3 and five go on to row 4, which is index 3.
    EXPECT_EQ(machine.cursor_row(), 3);
    EXPECT_EQ(machine.cursor_column(), 5);
}

TEST(ScreenServices, LineEndOnRow24ScrollsRowsOneTo24Only) {
    vpc::Machine machine;
    run_after_start(machine, [] {
        set_colour(2, 1);
        for (int row = 1; row <= 24; ++row) {
            locate(static_cast<int16_t>(row), 1);
            print_text(char_text(static_cast<int16_t>('A' + row - 1)));
        }
        locate(25, 1);
        print_text(text_of("z"));
        // The line end after this text causes the one scroll, so the mark moves up beside the X,
        // from index 23 to 22.
        locate(24, 3);
        print_line(text_of("!"));
    });
    EXPECT_EQ(machine.text_cell(0, 0) & 0xFF, 'B') << "row 1 scrolled away";
    EXPECT_EQ(machine.text_cell(22, 0) & 0xFF, 'X');
    EXPECT_EQ(machine.text_cell(22, 2) & 0xFF, '!');
    EXPECT_EQ(machine.text_cell(23, 0), 0x1220) << "the new row is blank in the current colour";
    EXPECT_EQ(machine.text_cell(24, 0) & 0xFF, 'z') << "row 25 never scrolls";
    EXPECT_EQ(machine.cursor_row(), 23);
    EXPECT_EQ(machine.cursor_column(), 0);
}

TEST(ScreenServices, Mode13DrawsGlyphsInTheTextColourOnColour0) {
    vpc::Machine machine;
    ASSERT_EQ(run_after_start(machine,
                              [] {
                                  set_screen_mode(13);
                                  set_colour(250);
                                  locate(2, 3);
                                  print_text(text_of("A"));
                              })
                  .outcome,
              vpc::Outcome::returned);
    EXPECT_EQ(machine.mode(), 0x13);
    EXPECT_EQ(machine.dac(250).red, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // Character cells are 8 by 8 pixels, so row 2 covers y 8 to 15 and column 3 covers x
            // 16 to 23. Bit 0x80 of a font byte is the leftmost pixel. Pixels outside the cell are
            // compared too, and must stay 0.
            bool in_cell = y >= 8 && y < 16 && x >= 16 && x < 24;
            bool lit = in_cell && (fonts::font8x8['A'][y - 8] & (0x80 >> (x - 16)));
            ASSERT_EQ(machine.framebuffer()[y * 320 + x], lit ? 250 : 0) << x << "," << y;
        }
}

TEST(ScreenServices, TextModeFromMode13Has40Columns) {
    vpc::Machine machine;
    run_after_start(machine, [] {
        set_screen_mode(13);
        set_screen_mode(0);
        set_screen_mode(0);  // already in force: nothing happens
        locate(25, 40);
    });
    // Three calls but two entries: asking for the mode already in force must not set it again.
    EXPECT_EQ(machine.mode_history(), (std::vector<uint8_t>{0x13, 0x01}));
    EXPECT_EQ(machine.columns(), 40);
    EXPECT_EQ(machine.cursor_shape() & 0x2000, 0x2000);
}

TEST(ScreenServices, RedirectedOutputEndsLinesWithCrLf) {
    vpc::Setup setup;
    setup.stdout_is_console = false;
    vpc::Machine machine(setup);
    run_after_start(machine, [] {
        set_colour(4);
        print_text(text_of("ab"));
        print_line(text_of("c"));
        // A null pointer with length 0 is an empty text, and just the line end is written.
        print_line({nullptr, 0});
    });
    EXPECT_EQ(tests::harness::stdout_text(machine), "abc\r\n\r\n");
    EXPECT_EQ(tests::harness::row_text(machine, 0), std::string(80, ' '));
}

struct WaitCase {
    const char* what;
    int16_t seconds;
    double key_at_seconds;  // < 0: no key
    uint32_t ticks;         // system ticks the wait lasts
};

// System ticks come about 18.2 times a second and the count is cut to a whole number: 2 s give
// 36.4, so 36, and 5 s give 91. A wait of 0 seconds has no time limit, so it lasts until a key
// goes down.
TEST(SleepOrKey, EndsOnItsTickOrOnAKeyGoingDown) {
    const WaitCase cases[] = {
        {"2 s, no key", 2, -1, 36},
        {"5 s, no key", 5, -1, 91},
        {"2 s, key after about 1 s", 2, 1.0, 18},
        {"0 s waits for a key", 0, 100.0, 1820},
    };
    for (const WaitCase& c : cases) {
        vpc::Machine machine;
        uint32_t before = 0, after = 0;
        uint64_t key_clock = 0;
        machine.run([&] {
            start_services();
            vpc::Machine& m = vpc::Machine::active();
            if (c.key_at_seconds >= 0) {
                key_clock = m.now() + static_cast<uint64_t>(c.key_at_seconds * vpc::clock_hz);
                m.press(key_clock, 0x1E, 'a');
            }
            before = m.system_ticks();
            sleep_or_key(c.seconds);
            after = m.system_ticks();
        });
        // A key that comes before the ticks run out must end the run on its very clock: 1.0 * 18.2
        // = 18.2 is below 19, and 1820 is below 1821. The tick count itself is therefore compared
        // only in the cases without a key.
        if (c.key_at_seconds >= 0 && c.key_at_seconds * 18.2 < c.ticks + 1)
            EXPECT_EQ(machine.now(), key_clock) << c.what << ": returns at once on the key";
        else EXPECT_EQ(after - before, c.ticks) << c.what;
        EXPECT_EQ(machine.keyboard_buffer().size(), c.key_at_seconds >= 0 ? 1u : 0u) << c.what << ": no key is read";
    }
}

TEST(SleepOrKey, KeysBeforeTheWaitDoNotShortenIt) {
    vpc::Machine machine;
    uint32_t ticks = 0;
    machine.run([&] {
        start_services();
        vpc::Machine& m = vpc::Machine::active();
        m.press(m.now() + 1000, 0x1C, '\r');
        // The key cuts this wait short and stays in the buffer. The next wait starts with it there
        // and must still last its full 36 ticks, because a wait ends on a key going down, not on
        // one already typed.
        sleep_or_key(1);  // the key goes down (and up) in here
        uint32_t before = m.system_ticks();
        sleep_or_key(2);
        ticks = m.system_ticks() - before;
    });
    EXPECT_EQ(ticks, 36u);
    EXPECT_EQ(machine.keyboard_buffer().size(), 1u);
}

}  // namespace
