#include "host/terminal/taken_terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "host/terminal/keys.h"
#include "pty_child.h"

namespace host::terminal {
namespace {

using tests::terminal::ChildOnPty;
using tests::terminal::run_on_pty;

enum class WayOut { close, exit_without_close, fatal_signal };

struct Leaving {
    const char* what;
    WayOut way;
};

// Taken for its keys alone, as a front end that draws elsewhere takes it:
// the terminal is sent not a byte (no alternate screen, and no echo of what
// is typed), a key typed meanwhile is noticed and left unread for the
// shell, and the terminal is given back as it was found, however the run
// ends.
TEST(TakenTerminal, ForKeysAloneSendsNothingAndGivesTheTerminalBackOnEveryWayOut) {
    const Leaving cases[] = {{"closed", WayOut::close},
                             {"exit() without a close", WayOut::exit_without_close},
                             {"ended by SIGTERM", WayOut::fatal_signal}};
    for (const Leaving& c : cases) {
        ChildOnPty run = run_on_pty(
            [&c] {
                static TakenTerminal terminal;  // exit() runs no destructor: the hand-back is the handlers'
                std::string error;
                if (!terminal.open("notice keys on", error) || !terminal.take("", "", error)) return 99;
                termios now{};
                tcgetattr(terminal.fd(), &now);
                if ((now.c_lflag & (ICANON | ECHO)) != 0 || (now.c_lflag & ISIG) == 0) return 98;
                KeySensor keys;
                keys.attach(terminal.fd());
                // The test's own mark that the terminal is taken, for the
                // other side to type; everything else it gets is the taker's.
                if (write(terminal.fd(), "R", 1) != 1) return 97;
                pollfd readable{terminal.fd(), POLLIN, 0};
                if (poll(&readable, 1, 10000) != 1 || !keys.key_went_down()) return 96;
                switch (c.way) {
                case WayOut::close: terminal.close(); return 0;
                case WayOut::exit_without_close: exit(3);
                case WayOut::fatal_signal: kill(getpid(), SIGTERM); return 95;
                }
                return 94;
            },
            [typed = false](int master, const std::string& output) mutable {
                if (typed || output.find('R') == std::string::npos) return;
                typed = write(master, "ls\n", 3) == 3;
            });
        switch (c.way) {
        case WayOut::close:
            ASSERT_TRUE(WIFEXITED(run.status)) << c.what;
            EXPECT_EQ(WEXITSTATUS(run.status), 0) << c.what << " (99: not taken, 98: echo or editing on, 96: no key)";
            break;
        case WayOut::exit_without_close:
            ASSERT_TRUE(WIFEXITED(run.status)) << c.what;
            EXPECT_EQ(WEXITSTATUS(run.status), 3) << c.what;
            break;
        case WayOut::fatal_signal:
            ASSERT_TRUE(WIFSIGNALED(run.status)) << c.what << ": status " << run.status;
            EXPECT_EQ(WTERMSIG(run.status), SIGTERM) << c.what;
            break;
        }
        EXPECT_EQ(run.output, "R") << c.what;
        EXPECT_EQ(run.input_left, "ls\n") << c.what;
        EXPECT_EQ(run.after.c_lflag, run.found.c_lflag) << c.what;
        EXPECT_EQ(run.after.c_iflag, run.found.c_iflag) << c.what;
    }
}

struct BrokenPromise {
    const char* what;
    void (*call)(TakenTerminal& opened);  // given a terminal opened, not taken
    const char* message;
};

// A caller that breaks a promise of the taker stops at the call that broke
// it, with the promise in words; a terminal taken before is given back all
// the same.
TEST(TakenTerminal, ABrokenPromiseStopsTheCaller) {
    const BrokenPromise cases[] = {
        {"taking one not opened",
         [](TakenTerminal&) {
             TakenTerminal never_opened;
             std::string error;
             never_opened.take("", "", error);
         },
         "the terminal is opened before it is taken"},
        {"a second taken while one is",
         [](TakenTerminal& opened) {
             TakenTerminal second;
             std::string error;
             if (!opened.take("", "", error) || !second.open("notice keys on", error)) return;
             second.take("", "", error);
         },
         "one terminal is taken at a time"},
        {"a sequence longer than the handlers keep",
         [](TakenTerminal& opened) {
             std::string error;
             opened.take(std::string(TakenTerminal::longest_sequence + 1, 'x'), "", error);
         },
         "what is sent on taking and giving back fits the handlers' copy"},
    };
    for (const BrokenPromise& c : cases) {
        ChildOnPty run = run_on_pty([&c] {
            TakenTerminal opened;
            std::string error;
            if (!opened.open("notice keys on", error)) return 99;
            dup2(opened.fd(), STDERR_FILENO);  // the broken promise, where the test reads it
            c.call(opened);
            return 0;
        });
        ASSERT_TRUE(WIFSIGNALED(run.status)) << c.what << ": status " << run.status;
        EXPECT_EQ(WTERMSIG(run.status), SIGABRT) << c.what;
        EXPECT_NE(run.output.find("taken_terminal.cpp:"), std::string::npos) << c.what << ": " << run.output;
        EXPECT_NE(run.output.find(std::string(": take: precondition broken: ") + c.message), std::string::npos)
            << c.what << ": " << run.output;
        EXPECT_EQ(run.after.c_lflag, run.found.c_lflag) << c.what;
    }
}

// Without a controlling terminal there is none to take, and the message
// says what it was wanted for.
TEST(TakenTerminal, NoControllingTerminalIsToldForItsUse) {
    int to_parent[2];
    ASSERT_EQ(pipe(to_parent), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(to_parent[0]);
        setsid();  // a new session has no controlling terminal
        TakenTerminal terminal;
        std::string error;
        if (terminal.open("notice keys on", error)) _exit(1);
        _exit(write(to_parent[1], error.data(), error.size()) == static_cast<ssize_t>(error.size()) ? 0 : 2);
    }
    close(to_parent[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = read(to_parent[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    close(to_parent[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a terminal was opened";
    EXPECT_EQ(said, "no terminal to notice keys on (/dev/tty: No such device or address)");
}

}  // namespace
}  // namespace host::terminal
