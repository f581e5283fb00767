#include "host/terminal/frontend.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <regex>
#include <string>

#include "pty_child.h"
#include "vpc/machine.h"

namespace host::terminal {
namespace {

using tests::terminal::ChildOnPty;
using tests::terminal::run_on_pty;

// The SGR parameters of `output` that set a colour: 30-49 and 90-107, with
// 38 and 48 taking their colour along.
std::vector<std::string> colours_set(const std::string& output) {
    std::vector<std::string> found;
    static const std::regex sgr("\x1b\\[([0-9;:]*)m");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), sgr); it != std::sregex_iterator(); ++it) {
        std::string parameters = (*it)[1];
        size_t at = 0;
        while (at <= parameters.size()) {
            size_t end = parameters.find_first_of(";:", at);
            if (end == std::string::npos) end = parameters.size();
            int p = end > at ? std::stoi(parameters.substr(at, end - at)) : 0;
            if ((p >= 30 && p <= 49) || (p >= 90 && p <= 107)) found.push_back(parameters);
            at = end + 1;
        }
    }
    return found;
}

struct Refusal {
    const char* term;  // null: unset
    const char* named;
};

// No front end where the terminal cannot place its cursor: open() says why,
// naming TERM, and the terminal is left untouched.
TEST(TerminalFrontend, RefusesATerminalItCannotDrawOnAndSaysWhy) {
    const Refusal cases[] = {{"dumb", "TERM=dumb"},
                             {"dl07-no-such-terminal", "TERM=dl07-no-such-terminal"},
                             {nullptr, "TERM is not set"}};
    for (const Refusal& c : cases) {
        tests::terminal::ChildOnPty run = tests::terminal::run_on_pty([&c] {
            if (c.term != nullptr) setenv("TERM", c.term, 1);
            else unsetenv("TERM");
            std::unique_ptr<Frontend> frontend = host::terminal::make_terminal_frontend();
            std::string error;
            if (frontend->open(error)) return 1;
            if (error.find(c.named) == std::string::npos) return 2;
            return error.find('\n') == std::string::npos ? 0 : 3;
        });
        ASSERT_TRUE(WIFEXITED(run.status)) << c.named;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << c.named << " (1: opened, 2: TERM not named, 3: not one line)";
        EXPECT_EQ(run.output, "") << c.named;
        EXPECT_EQ(run.after.c_lflag, run.found.c_lflag) << c.named;
    }
}

struct ColourCase {
    const char* term;
    const char* no_color;  // null: unset
    bool colours;
    const char* logo;  // what the logo's cell is drawn with
};

// The title's light cyan logo cell as the terminal takes it: in colour
// where it has colours and the user lets it, else bold without any colour.
TEST(TerminalFrontend, DrawsInColourOnlyWhereTheTerminalHasItAndTheUserAllows) {
    const ColourCase cases[] = {
        {"xterm-256color", nullptr, true, "\x1b[38;5;87m\xe2\x96\x88"},
        {"xterm", nullptr, true, "\x1b[1;36m\xe2\x96\x88"},
        {"xterm-256color", "", true, "\x1b[38;5;87m\xe2\x96\x88"},
        {"xterm-256color", "1", false, "\x1b[1m\xe2\x96\x88"},
        {"vt100", nullptr, false, "\x1b[1m\xe2\x96\x88"},
        {"xterm-mono", nullptr, false, "\x1b[1m\xe2\x96\x88"},
    };
    for (const ColourCase& c : cases) {
        tests::terminal::ChildOnPty run = tests::terminal::run_on_pty([&c] {
            setenv("TERM", c.term, 1);
            if (c.no_color != nullptr) setenv("NO_COLOR", c.no_color, 1);
            else unsetenv("NO_COLOR");
            setenv("LC_ALL", "C.UTF-8", 1);
            std::unique_ptr<Frontend> frontend = host::terminal::make_terminal_frontend();
            std::string error;
            if (!frontend->open(error)) return 1;
            vpc::Machine machine;
            machine.write_cell(4 * 80 + 12, 0x0BDB);  // a full block in light cyan on black
            frontend->retrace(machine);
            frontend->close();
            return 0;
        });
        ASSERT_TRUE(WIFEXITED(run.status)) << c.term;
        ASSERT_EQ(WEXITSTATUS(run.status), 0) << c.term;
        EXPECT_NE(run.output.find(c.logo), std::string::npos) << c.term << "\n" << ::testing::PrintToString(run.output);
        std::vector<std::string> set = colours_set(run.output);
        if (c.colours) EXPECT_FALSE(set.empty()) << c.term;
        else
            EXPECT_TRUE(set.empty()) << c.term << " NO_COLOR=" << (c.no_color ? c.no_color : "(unset)") << ": "
                                     << set[0];
    }
}

}  // namespace
}  // namespace host::terminal
