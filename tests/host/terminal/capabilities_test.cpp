#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "host/terminal/capabilities.h"

namespace host::terminal {
namespace {

// The system's own terminfo entries, as Debian's ncurses-base and
// ncurses-term hold them: not the user's.
class CapabilitiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("TERMINFO");
        unsetenv("TERMINFO_DIRS");
        setenv("HOME", "/nonexistent", 1);
    }
    static bool installed(const std::string& name) {
        for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
            struct stat st {};
            if (stat((std::string(dir) + "/" + name[0] + "/" + name).c_str(), &st) == 0) return true;
        }
        return false;
    }
    void TearDown() override {
        if (!own_entries_.empty()) {
            EXPECT_EQ(system(("rm -rf " + own_entries_).c_str()), 0);
        }
    }
    // Notes an entry the test names that is missing (ncurses-term), for
    // the test to skip.
    bool have(const char* name) {
        if (installed(name)) return true;
        missing_ += std::string(" ") + name;
        return false;
    }
    // Compiles entries of the user's own into a TERMINFO folder of the
    // test's; false where tic is missing.
    bool own_entries(const std::string& source) {
        if (system("command -v tic > /dev/null") != 0) return false;
        char folder[] = "/tmp/dl07-terminfo-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            ADD_FAILURE() << "no temporary folder for the entries";
            return false;
        }
        own_entries_ = folder;
        std::ofstream(own_entries_ + "/entries.src") << source;
        std::string compile = "timeout 20 tic -x -o " + own_entries_ + " " + own_entries_ + "/entries.src 2>/dev/null";
        EXPECT_EQ(system(compile.c_str()), 0) << compile;
        setenv("TERMINFO", folder, 1);
        return true;
    }
    std::string missing_, own_entries_;
};

struct DepthCase {
    const char* term;
    const char* colorterm;
    const char* no_color;
    ColourDepth depth;
};

const char* name_of(ColourDepth depth) {
    switch (depth) {
    case ColourDepth::none: return "none";
    case ColourDepth::basic8: return "8";
    case ColourDepth::basic16: return "16";
    case ColourDepth::palette256: return "256";
    case ColourDepth::truecolor: return "truecolor";
    }
    return "?";
}

TEST_F(CapabilitiesTest, ColoursAreWhatTheEntryHasAndTheUserAllows) {
    const DepthCase cases[] = {
        {"vt100", nullptr, nullptr, ColourDepth::none},
        {"xterm-mono", nullptr, nullptr, ColourDepth::none},
        // COLORTERM, inherited from the emulator, adds no colour to a type
        // the user chose to be without.
        {"vt100", "truecolor", nullptr, ColourDepth::none},
        {"xterm", nullptr, nullptr, ColourDepth::basic8},
        {"linux", nullptr, nullptr, ColourDepth::basic8},
        {"screen", "", nullptr, ColourDepth::basic8},
        {"xterm-16color", nullptr, nullptr, ColourDepth::basic16},
        {"xterm-256color", nullptr, nullptr, ColourDepth::palette256},
        {"tmux-256color", "yes", nullptr, ColourDepth::palette256},
        {"xterm-256color", "truecolor", nullptr, ColourDepth::truecolor},
        {"xterm", "24bit", nullptr, ColourDepth::truecolor},
        {"xterm-direct", nullptr, nullptr, ColourDepth::truecolor},
        {"xterm-256color", nullptr, "1", ColourDepth::none},
        {"xterm-direct", "truecolor", "yes", ColourDepth::none},
        {"xterm", nullptr, "0", ColourDepth::none},  // any value but the empty one
        {"xterm-256color", nullptr, "", ColourDepth::palette256},
    };
    for (const DepthCase& c : cases) {
        if (!have(c.term)) continue;
        Capabilities capabilities;
        std::string error;
        ASSERT_TRUE(capabilities.read(c.term, {c.colorterm, c.no_color}, -1, error)) << c.term << ": " << error;
        EXPECT_STREQ(name_of(capabilities.colour_depth()), name_of(c.depth))
            << c.term << " COLORTERM=" << (c.colorterm ? c.colorterm : "(unset)")
            << " NO_COLOR=" << (c.no_color ? c.no_color : "(unset)");
        EXPECT_EQ(capabilities.paint_codes().colour, c.depth != ColourDepth::none) << c.term;
    }
    if (!missing_.empty()) GTEST_SKIP() << "terminfo entries not installed:" << missing_;
}

// A type of the user's own, in a TERMINFO folder: tmux's Tc, and RGB as a
// number, both say the terminal takes 24-bit colours.
TEST_F(CapabilitiesTest, TheUsersOwnEntryCanSayTruecolor) {
    if (!own_entries("dl07-tc|256 colours and Tc,\n\tTc,\n\tuse=xterm-256color,\n"
                     "dl07-rgb|256 colours and RGB as a number,\n\tRGB#8,\n\tuse=xterm-256color,\n"
                     "dl07-plain|256 colours and nothing more,\n\tuse=xterm-256color,\n"))
        GTEST_SKIP() << "tic is not installed";
    for (auto [term, depth] :
         {std::pair{"dl07-tc", ColourDepth::truecolor}, std::pair{"dl07-rgb", ColourDepth::truecolor},
          std::pair{"dl07-plain", ColourDepth::palette256}}) {
        Capabilities capabilities;
        std::string error;
        ASSERT_TRUE(capabilities.read(term, {}, -1, error)) << term << ": " << error;
        EXPECT_STREQ(name_of(capabilities.colour_depth()), name_of(depth)) << term;
    }
}

// Padding is NUL bytes at the terminal's speed: where the terminal has
// flow control (xon), only the mandatory kind ('/') is sent, as curses
// does; where it has none, every kind.
TEST_F(CapabilitiesTest, PaddingOnlyWhereTheTerminalLacksFlowControl) {
    if (!own_entries("dl07-flow|flow control,\n\txon,\n\tclear=\\E[H\\E[J$<50>, cup=\\E[%i%p1%d;%p2%dH$<5>,\n"
                     "\tsgr0=\\E[m$<2/>,\n"
                     "dl07-noflow|no flow control,\n\tclear=\\E[H\\E[J$<50>, cup=\\E[%i%p1%d;%p2%dH$<5>,\n"))
        GTEST_SKIP() << "tic is not installed";
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios speed{};
    tcgetattr(slave, &speed);
    cfsetospeed(&speed, B9600);
    tcsetattr(slave, TCSANOW, &speed);
    auto nuls = [](const std::string& s) { return std::count(s.begin(), s.end(), '\0'); };
    {
        Capabilities capabilities;
        std::string error;
        ASSERT_TRUE(capabilities.read("vt100", {}, slave, error)) << error;  // xon, and $<50> on its clear
        EXPECT_EQ(capabilities.paint_codes().clear, "\x1b[H\x1b[J");
        EXPECT_EQ(nuls(capabilities.leave()), 0);
    }
    {
        Capabilities capabilities;
        std::string error;
        ASSERT_TRUE(capabilities.read("dl07-flow", {}, slave, error)) << error;
        EXPECT_EQ(capabilities.paint_codes().clear, "\x1b[H\x1b[J");
        EXPECT_GT(nuls(capabilities.paint_codes().plain), 0) << "mandatory padding is sent all the same";
        EXPECT_EQ(capabilities.paint_codes().cursor_addressing, nullptr);
    }
    {
        Capabilities capabilities;
        std::string error;
        ASSERT_TRUE(capabilities.read("dl07-noflow", {}, slave, error)) << error;
        // 50 ms at 9600 baud: 48 to 53 characters' time, as 10 or 9 bits
        // are counted to a character.
        EXPECT_EQ(capabilities.paint_codes().clear.substr(0, 6), "\x1b[H\x1b[J");
        EXPECT_GE(nuls(capabilities.paint_codes().clear), 48);
        EXPECT_LE(nuls(capabilities.paint_codes().clear), 54);
        ASSERT_NE(capabilities.paint_codes().cursor_addressing, nullptr)
            << "the painter's own CUP would go without the padding";
        std::string out;
        append_cursor_move(out, capabilities.paint_codes(), 9, 34);
        EXPECT_EQ(out.substr(0, 8), "\x1b[10;35H");
        EXPECT_GT(nuls(out), 0);
    }
    close(master);
    close(slave);
}

struct RefusalCase {
    const char* term;
    const char* named;  // how the reason names TERM
};

TEST_F(CapabilitiesTest, ATerminalThatCannotPlaceItsCursorIsRefusedByName) {
    const RefusalCase cases[] = {
        {"dumb", "TERM=dumb"},  // in the database, without cup
        {"dl07-no-such-terminal", "TERM=dl07-no-such-terminal"},
        {"unknown", "TERM=unknown"},  // a generic type
        {"lpr", "TERM=lpr"},          // a hardcopy one
        {nullptr, "TERM is not set"},
        {"", "TERM is not set"},
        {"bad\x1b]0;x\a", "TERM=bad?]0;x?"},  // shown without its control characters
    };
    for (const RefusalCase& c : cases) {
        Capabilities capabilities;
        std::string error;
        EXPECT_FALSE(capabilities.read(c.term, {}, -1, error)) << c.named;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_EQ(error.find_first_of("\n\x1b\a"), std::string::npos)
            << "one line, nothing for the terminal: " << error;
    }
}

struct ScreenCase {
    const char* term;
    const char* enter;
    const char* leave;
    bool erases_in_background;
    bool cursor_shows;
};

// As Debian's entries spell them; padding (vt100's $<2>) is for terminals
// that lack flow control, which these have (xon).
TEST_F(CapabilitiesTest, TheScreenIsTakenAndGivenBackAsTheEntrySays) {
    const ScreenCase cases[] = {
        {"xterm-256color", "\x1b[?1049h\x1b[22;0;0t\x1b[?25l\x1b[?7l",
         "\x1b(B\x1b[m\x1b[?7h\x1b[?12l\x1b[?25h\x1b[?1049l\x1b[23;0;0t", true, false},
        // No autowrap switch: it is left alone.
        {"tmux-256color", "\x1b[?1049h\x1b[?25l", "\x1b[m\x0f\x1b[34h\x1b[?25h\x1b[?1049l", false, false},
        // No alternate screen: the screen is cleared on the way out.
        {"vt100", "\x1b[?7l", "\x1b[m\x0f\x1b[?7h\x1b[H\x1b[J", false, true},
        {"linux", "\x1b[?25l\x1b[?1c\x1b[?7l", "\x1b[m\x0f\x1b[?7h\x1b[?25h\x1b[?0c\x1b[H\x1b[J", true, false},
        // No way to hide the cursor.
        {"xterm-mono",
         "\x1b"
         "7\x1b[?47h",
         "\x1b[m\x1b[2J\x1b[?47l\x1b"
         "8",
         false, true},
    };
    for (const ScreenCase& c : cases) {
        Capabilities capabilities;
        std::string error;
        ASSERT_TRUE(capabilities.read(c.term, {}, -1, error)) << c.term << ": " << error;
        EXPECT_EQ(capabilities.enter(), c.enter) << c.term;
        EXPECT_EQ(capabilities.leave(), c.leave) << c.term;
        const PaintCodes& codes = capabilities.paint_codes();
        EXPECT_EQ(codes.erases_in_background, c.erases_in_background) << c.term;
        EXPECT_EQ(codes.cursor_shows, c.cursor_shows) << c.term;
        EXPECT_FALSE(codes.last_cell_scrolls) << c.term;
        EXPECT_EQ(codes.cursor_addressing, nullptr) << c.term << ": its cup is ECMA-48's CUP";
    }
}

// A cup that is not ECMA-48's is the entry's to write: the VT52's ESC Y
// with the row and column as characters from the space on.
TEST_F(CapabilitiesTest, AnotherCursorAddressingIsTheEntrysOwn) {
    Capabilities capabilities;
    std::string error;
    ASSERT_TRUE(capabilities.read("vt52", {}, -1, error)) << error;
    ASSERT_NE(capabilities.paint_codes().cursor_addressing, nullptr);
    std::string out;
    append_cursor_move(out, capabilities.paint_codes(), 9, 34);
    EXPECT_EQ(out, "\x1bY)B");
    out.clear();
    append_cursor_move(out, PaintCodes{}, 9, 34);
    EXPECT_EQ(out, "\x1b[10;35H");
}

}  // namespace
}  // namespace host::terminal
