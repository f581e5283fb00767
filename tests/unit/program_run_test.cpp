/*
 * Runs the whole program on simulated machines and checks what it leaves behind. A test fills a
 * Setup and queues its key presses beforehand, since run_whole returns only when the run is over,
 * then reads the machine's records: speaker changes, palette writes, mode changes, screen rows and
 * redirected bytes. Expected notes come from the theme model, counted in player ticks and turned
 * into timer clocks. The failure tests take away the adapter, memory or a console, or lower the
 * DOS version, and look at the report.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "intro/intro.h"
#include "support/program_harness.h"
#include "support/theme_model.h"

namespace {

using tests::harness::clocks_per_tick;
constexpr uint64_t system_tick = 65536;

// Times are in timer clocks. A stop of 0 marks a note still sounding, which notes_of uses to tell
// whether one is open.
struct Note {
    uint64_t start, stop;
    uint16_t divisor;
};

// A gate-on opens a note only when none is open, so a further gate-on inside a note is passed
// over, along with its divisor: on at 100, on at 150, off at 200 gives one note from 100 to 200. A
// note that is never switched off keeps stop 0.
std::vector<Note> notes_of(const vpc::Machine& machine) {
    std::vector<Note> notes;
    for (const vpc::SpeakerChange& change : machine.speaker_timeline()) {
        if (change.gate && (notes.empty() || notes.back().stop != 0))
            notes.push_back({change.clock, 0, change.divisor});
        if (!change.gate && !notes.empty() && notes.back().stop == 0) notes.back().stop = change.clock;
    }
    return notes;
}

TEST(ProgramRun, NormalRunGivesEverythingBackAndExitsWith0) {
    vpc::Setup setup;
    // Switched on beforehand, so that finding it on at the end shows the program gave the setting
    // back.
    setup.break_checking = true;
    vpc::Machine machine(setup);
    vpc::RunResult result = tests::harness::run_whole(machine);
    ASSERT_EQ(result.outcome, vpc::Outcome::exited) << result.fault;
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(machine.stdout_bytes().empty());
    EXPECT_EQ(machine.mode_history(), (std::vector<uint8_t>{0x13, 0x01, 0x03}));
    EXPECT_EQ(machine.cursor_shape(), 0x0607);
    EXPECT_FALSE(machine.timer_handler_installed());
    EXPECT_EQ(machine.channel0_period(), 65536u);
    EXPECT_FALSE(machine.keyboard_hook_installed());
    EXPECT_TRUE(machine.break_checking());
    EXPECT_FALSE(machine.speaker_on());
    for (int row = 0; row < 25; ++row) EXPECT_EQ(tests::harness::row_text(machine, row), std::string(80, ' '));
}

TEST(ProgramRun, TuneTwiceWithoutABreakThenTheCredits) {
    vpc::Machine machine;
    ASSERT_EQ(tests::harness::run_whole(machine).outcome, vpc::Outcome::exited);
    std::vector<Note> notes = notes_of(machine);
    const tests::theme_model::Tune& twice = tests::theme_model::theme_twice();
    const size_t pass = tests::theme_model::theme().notes.size();
    ASSERT_EQ(notes.size(), twice.notes.size());
    const uint64_t t0 = notes[0].start;
    for (size_t k = 0; k < notes.size(); ++k) {
        const tests::theme_model::Note& want = twice.notes[k];
        EXPECT_EQ(notes[k].start - t0, want.start * clocks_per_tick) << "note " << k;
        EXPECT_EQ(notes[k].stop - notes[k].start, want.sounding * clocks_per_tick) << "note " << k;
        EXPECT_EQ(notes[k].divisor, want.divisor)
            << "note " << k << ": " << want.letter << " in octave " << want.octave;
        // For k below pass this compares a note with itself. It tells something from the second
        // pass on, where note pass + 3 is held against note 3.
        EXPECT_EQ(notes[k].divisor, notes[k % pass].divisor) << "the second pass sounds like the first";
    }
    EXPECT_EQ(notes[pass].start - notes[pass - 1].stop,
              (twice.notes[pass].start - twice.notes[pass - 1].end()) * clocks_per_tick);
    EXPECT_EQ(notes.back().stop - t0, twice.notes.back().end() * clocks_per_tick);
    // The credits begin in the last tick of the last note.
    uint64_t credits = machine.mode_change_clocks().at(0);
    // The first mode switch must come while the last note still sounds, at most one player tick
    // before its stop; a program that waited for silence would fail the second check.
    EXPECT_GE(credits, notes.back().stop - clocks_per_tick);
    EXPECT_LT(credits, notes.back().stop);
}

TEST(ProgramRun, FadeGoesToEntry250InAnOrderlyRamp) {
    vpc::Machine machine;
    ASSERT_EQ(tests::harness::run_whole(machine).outcome, vpc::Outcome::exited);
    const std::vector<vpc::DacWrite>& writes = machine.dac_writes();
    ASSERT_EQ(writes.size(), 128u);
    for (size_t i = 0; i < writes.size(); ++i) {
        // Writes 0 to 63 carry red 0 to 63, and writes 64 to 127 carry 127 - i, which is 63 down
        // to 0. The brightest value is therefore written twice, once on each side of the hold.
        int expected_red = i < 64 ? static_cast<int>(i) : static_cast<int>(127 - i);
        EXPECT_EQ(writes[i].index, 250);
        EXPECT_EQ(writes[i].red, expected_red) << i;
        EXPECT_EQ(writes[i].green, 0);
        EXPECT_EQ(writes[i].blue, 0);
    }
    // The hold lies between the 64th and 65th change: 36 ticks of the system clock.
    uint64_t hold = writes[64].clock - writes[63].clock;
    // A wait that starts partway through a tick gets a short first tick, so 36 ticks may take
    // little more than 35 full periods. The upper bound adds a retrace, because the first step of
    // the fade-out may have to wait for one.
    EXPECT_GE(hold, 35 * system_tick);
    EXPECT_LE(hold, 36 * system_tick + vpc::retrace_clock(1));
    for (size_t i = 1; i < writes.size(); ++i) {
        if (i != 64) {
            EXPECT_LE(writes[i].clock - writes[i - 1].clock, vpc::retrace_clock(1) + 1) << i;
        }
    }
}

TEST(ProgramRun, AKeyDuringTheHoldEndsItAtOnceAndEarlierKeysDoNot) {
    // A run without keys tells when the hold starts. The second run can place its keys by that
    // clock because the simulation repeats itself as long as the keys change nothing, which the
    // check on write 63 confirms.
    vpc::Machine reference;
    tests::harness::run_whole(reference);
    const uint64_t hold_start = reference.dac_writes()[63].clock;

    vpc::Machine machine;
    machine.press(5 * vpc::clock_hz, 0x39, ' ');               // during the tune
    machine.press(hold_start - vpc::clock_hz / 2, 0x1F, 's');  // during the fade-in
    // The hold would last 36 * 65536 clocks, nearly two seconds, so a key half a second into it
    // comes well before its natural end.
    const uint64_t key_in_hold = hold_start + vpc::clock_hz / 2;
    machine.press(key_in_hold, 0x1E, 'a');
    ASSERT_EQ(tests::harness::run_whole(machine).outcome, vpc::Outcome::exited);
    const std::vector<vpc::DacWrite>& writes = machine.dac_writes();
    ASSERT_EQ(writes.size(), 128u) << "the fade-out still runs all its steps";
    EXPECT_EQ(writes[63].clock, hold_start) << "earlier keys shorten nothing";
    EXPECT_GT(writes[64].clock, key_in_hold);
    EXPECT_LE(writes[64].clock, key_in_hold + vpc::retrace_clock(1) + 1);
    ASSERT_EQ(machine.keyboard_buffer().size(), 3u) << "no key is read";
    EXPECT_EQ(machine.keyboard_buffer()[0].ascii, ' ');
    EXPECT_EQ(machine.keyboard_buffer()[2].ascii, 'a');
}

// --- the failure path --------------------------------------------------------

// The source line at an offset in this executable's image, through addr2line;
// empty when that cannot be told.
std::string source_line_of(uint32_t image_offset) {
    char command[128];
    // The process number is written out because /proc/self would mean addr2line itself. Error
    // output is dropped, so a missing tool simply gives nothing to read.
    std::snprintf(command, sizeof command, "addr2line -e /proc/%d/exe 0x%x 2>/dev/null", static_cast<int>(getpid()),
                  image_offset);
    FILE* pipe = popen(command, "r");
    if (pipe == nullptr) return {};
    char where[4096] = {};
    bool read = std::fgets(where, sizeof where, pipe) != nullptr;
    pclose(pipe);
    std::string location = read ? where : "";
    size_t colon = location.rfind(':');
    // The answer has the form path:line, with question marks for an unknown address. Searching
    // from the right keeps a colon inside the path from being taken for the separator.
    if (colon == std::string::npos || location[0] == '?') return {};
    std::ifstream source(location.substr(0, colon));
    // atoi stops at the first character that is not a digit, so whatever follows the number is
    // ignored. An unknown line gives 0, and with it the empty result.
    int line_number = std::atoi(location.c_str() + colon + 1);
    std::string line;
    for (int n = 0; n < line_number && std::getline(source, line); ++n) {
    }
    return line_number > 0 ? line : std::string();
}

// Used with regex_match, so the report must match from its first line end to its last. The two
// groups are the high and low 16 bits of the address.
const std::regex report_in_dl07(
    "\r\nIllegal function call in module DL07     at address ([0-9A-F]{4}):([0-9A-F]{4})\r\n");

TEST(FailurePath, DisplayWithoutMode13ReportsAndLeavesTheTitleScreen) {
    vpc::Setup setup;
    setup.has_vga = false;
    setup.stdout_is_console = false;
    vpc::Machine machine(setup);
    vpc::RunResult result = tests::harness::run_whole(machine);
    ASSERT_EQ(result.outcome, vpc::Outcome::exited);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(machine.mode_history().empty()) << "the mode is not changed";
    std::string out = tests::harness::stdout_text(machine);
    const std::string title = tests::harness::title_screen_file_bytes();
    ASSERT_EQ(out.substr(0, title.size()), title);
    std::string report = out.substr(title.size());
    std::smatch match;
    ASSERT_TRUE(std::regex_match(report, match, report_in_dl07)) << report;

    // The location names the call site: the mode switch in show_credits.
    uint32_t offset = std::stoul(match[1].str(), nullptr, 16) << 16 | std::stoul(match[2].str(), nullptr, 16);
    std::string source_line = source_line_of(offset - 1);  // the call instruction, just before the return address
    // The report itself has been checked by now; only the call site stays unchecked when the line
    // cannot be looked up.
    if (source_line.empty()) GTEST_SKIP() << "addr2line or debug information is missing";
    EXPECT_NE(source_line.find("set_screen_mode(13)"), std::string::npos) << source_line;
}

// Input and output are both on the console, so the report is followed by the prompt. If the
// buffered first key answered it, the run would end before the second key at 20 seconds.
TEST(FailurePath, ReportOnTheScreenThenThePromptWaitsForAFreshKey) {
    vpc::Setup setup;
    setup.has_vga = false;
    vpc::Machine machine(setup);
    machine.press(3 * vpc::clock_hz, 0x1E, 'a');  // typed long before the prompt
    const uint64_t answer = 20 * vpc::clock_hz;
    machine.press(answer, 0x1C, '\r');
    vpc::RunResult result = tests::harness::run_whole(machine);
    ASSERT_EQ(result.outcome, vpc::Outcome::exited);
    EXPECT_GE(machine.now(), answer) << "the earlier key did not answer the prompt";
    EXPECT_EQ(machine.mode(), 0x03);
    EXPECT_TRUE(machine.mode_history().empty());
    // From row 24, the line ends of the report and the prompt scroll the
    // screen three times: the title screen moves up with them.
    EXPECT_TRUE(
        std::regex_match(tests::harness::row_text(machine, 21),
                         std::regex("Illegal function call in module DL07     at address [0-9A-F]{4}:[0-9A-F]{4} *")))
        << tests::harness::row_text(machine, 21);
    EXPECT_EQ(tests::harness::row_text(machine, 23), "Hit any key to return to system" + std::string(49, ' '));
    EXPECT_EQ(tests::harness::row_text(machine, 1).substr(12, 56),
              std::string(reinterpret_cast<const char*>(logo_rows[0]), 56));
    // The space after the first escape also ends it: a D directly after F9 would be read as one
    // more hex digit.
    EXPECT_EQ(tests::harness::row_text(machine, 19).substr(30, 19), "\xF9 Dusk Lantern 07 \xF9");
}

// Output still goes to the screen here, but the prompt also needs a console for input. No key is
// queued, so a program that asked anyway would not come to its end.
TEST(FailurePath, OnlyStandardInputRedirectedShowsNoPrompt) {
    vpc::Setup setup;
    setup.has_vga = false;
    setup.stdin_is_console = false;
    vpc::Machine machine(setup);
    vpc::RunResult result = tests::harness::run_whole(machine);
    ASSERT_EQ(result.outcome, vpc::Outcome::exited) << "ends without waiting for a key";
    EXPECT_NE(tests::harness::row_text(machine, 23).find("Illegal function call in module DL07"), std::string::npos);
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(tests::harness::row_text(machine, row).find("Hit any key"), std::string::npos);
}

TEST(FailurePath, Dos20GetsOneLineAndNoPrompt) {
    vpc::Setup setup;
    setup.dos_version = {2, 0};
    vpc::Machine machine(setup);
    setup.stdout_is_console = false;
    vpc::Machine redirected(setup);
    ASSERT_EQ(tests::harness::run_whole(machine).outcome, vpc::Outcome::exited);
    ASSERT_EQ(tests::harness::run_whole(redirected).outcome, vpc::Outcome::exited);
    EXPECT_EQ(tests::harness::stdout_text(redirected), "\r\nRequires DOS 2.10 or later\r\n");
    // The leading line end moves the message to row index 1. It is 26 characters long, and the
    // 27th, a blank, shows that it stops there.
    EXPECT_EQ(tests::harness::row_text(machine, 1).substr(0, 27), "Requires DOS 2.10 or later ");
    EXPECT_TRUE(machine.mode_history().empty());
    EXPECT_FALSE(machine.keyboard_hook_installed());
}

TEST(FailurePath, DosBefore20EndsAtOnceSayingNothing) {
    vpc::Setup setup;
    setup.dos_version = {1, 25};
    setup.stdout_is_console = false;
    vpc::Machine machine(setup);
    vpc::RunResult result = tests::harness::run_whole(machine);
    ASSERT_EQ(result.outcome, vpc::Outcome::exited);
    EXPECT_TRUE(machine.stdout_bytes().empty());
    EXPECT_EQ(machine.cursor_shape(), 0x0607) << "nothing was touched";
    EXPECT_EQ(machine.now(), 0u);
}

TEST(FailurePath, NoMemoryTwiceIsOutOfMemoryButOnceIsRetried) {
    vpc::Setup setup;
    setup.stdout_is_console = false;
    // Two failures use up both the first try and the retry. With one failure, further down, the
    // retry succeeds and the three mode switches of a normal run follow.
    setup.failing_allocations = 2;
    vpc::Machine twice(setup);
    ASSERT_EQ(tests::harness::run_whole(twice).outcome, vpc::Outcome::exited);
    EXPECT_TRUE(
        std::regex_match(tests::harness::stdout_text(twice),
                         std::regex("\r\nOut of memory in module DL07     at address [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
        << tests::harness::stdout_text(twice);
    EXPECT_EQ(twice.cursor_shape(), 0x0607);
    EXPECT_FALSE(twice.break_checking());

    setup.failing_allocations = 1;
    vpc::Machine once(setup);
    ASSERT_EQ(tests::harness::run_whole(once).outcome, vpc::Outcome::exited);
    EXPECT_EQ(once.mode_history().size(), 3u) << "the run went on to its end";
    EXPECT_EQ(tests::harness::stdout_text(once).find("Out of memory"), std::string::npos);
}

TEST(FailurePath, OutOfMemoryOnTheConsoleShowsThePrompt) {
    vpc::Setup setup;
    setup.failing_allocations = 2;
    vpc::Machine machine(setup);
    machine.press(vpc::clock_hz, 0x1C, '\r');
    ASSERT_EQ(tests::harness::run_whole(machine).outcome, vpc::Outcome::exited);
    // Rows are joined with line feeds, so a match cannot run from one row into the next, and the
    // texts may stand in any row.
    std::string screen;
    for (int row = 0; row < 25; ++row) screen += tests::harness::row_text(machine, row) + "\n";
    EXPECT_NE(screen.find("Out of memory in module DL07"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Hit any key to return to system"), std::string::npos) << screen;
}

TEST(ProgramRun, RedirectedOutputHoldsEveryTextWithCrLf) {
    vpc::Setup setup;
    setup.stdout_is_console = false;
    vpc::Machine machine(setup);
    ASSERT_EQ(tests::harness::run_whole(machine).outcome, vpc::Outcome::exited);
    EXPECT_EQ(tests::harness::stdout_text(machine), tests::harness::whole_run_file_bytes());
    EXPECT_EQ(machine.dac_writes().size(), 128u) << "the palette still acts on the screen";
}

}  // namespace
