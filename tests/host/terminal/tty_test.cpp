/*
 * Each test runs a lambda in a child process on a pseudo-terminal and judges from the parent what
 * became of the terminal. The child opens a Tty and leaves by close, exit, a signal or a stack
 * overflow, or is refused; its return value is its exit status, with 99 for an open that failed.
 * run_on_pty hands back that status, the bytes the terminal received and its modes before and
 * after. expect_given_back then looks for the way in, the way out and the same modes as were
 * found.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include "host/terminal/tty.h"
#include "pty_child.h"

namespace host::terminal {
namespace {

using tests::terminal::ChildOnPty;
using tests::terminal::run_on_pty;

// As the terminfo entry of the child's TERM, xterm-256color, spells them:
// the alternate screen (saving the window title) and the hidden cursor,
// the attributes reset, and back.
const std::string entered = "\x1b[?1049h\x1b[22;0;0t\x1b[?25l";
const std::string reset = "\x1b(B\x1b[m";
const std::string left = "\x1b[?25h\x1b[?1049l\x1b[23;0;0t";

// Drops the reason and leaves a number, since a child reports through its exit status.
int open_or_fail(Tty& tty) {
    std::string error;
    return tty.open(error) ? 0 : 99;
}

// The ASSERTs here end this helper, not the test that called it.
void expect_given_back(const ChildOnPty& run) {
    size_t enter_at = run.output.find(entered);
    ASSERT_NE(enter_at, std::string::npos) << "the alternate screen was never entered";
    // The last way out is the one that counts: its end must be the end of the output.
    size_t leave_at = run.output.rfind(left);
    ASSERT_NE(leave_at, std::string::npos) << "the alternate screen was never left";
    EXPECT_LT(enter_at, leave_at);
    EXPECT_EQ(leave_at + left.size(), run.output.size()) << "nothing may follow the way out";
    // Searched from the way in onwards, so a reset sent earlier does not count.
    EXPECT_NE(run.output.find(reset, enter_at), std::string::npos) << "colours reset";
    EXPECT_EQ(run.after.c_lflag, run.found.c_lflag);
    EXPECT_EQ(run.after.c_iflag, run.found.c_iflag);
}

TEST(Tty, WhileHeldEchoAndLineEditingAreOff) {
    ChildOnPty run = run_on_pty([] {
        Tty tty;
        if (open_or_fail(tty) != 0) return 99;
        termios now{};
        tcgetattr(tty.fd(), &now);
        // ISIG has to stay on, or Ctrl-C would arrive as a byte and raise no SIGINT.
        bool raw_enough = (now.c_lflag & (ICANON | ECHO)) == 0 && (now.c_lflag & ISIG) != 0;
        tty.close();
        return raw_enough ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    expect_given_back(run);
}

TEST(Tty, CloseGivesTheTerminalBackOnce) {
    ChildOnPty run = run_on_pty([] {
        Tty tty;
        if (open_or_fail(tty) != 0) return 99;
        tty.close();
        tty.close();
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    expect_given_back(run);
    // First and last match coincide when the sequence was sent once, so the second close sent no
    // other.
    EXPECT_EQ(run.output.find(left), run.output.rfind(left));
}

TEST(Tty, ExitWithoutCloseGivesTheTerminalBack) {
    ChildOnPty run = run_on_pty([] {
        static Tty tty;  // never closed, never destroyed before exit's handlers run
        if (open_or_fail(tty) != 0) return 99;
        exit(3);
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    // The 3 must come through: giving the terminal back may not replace the exit status.
    EXPECT_EQ(WEXITSTATUS(run.status), 3);
    expect_given_back(run);
}

class FatalSignal : public ::testing::TestWithParam<int> {};

TEST_P(FatalSignal, GivesTheTerminalBackAndEndsWithThatSignal) {
    int signal_number = GetParam();
    ChildOnPty run = run_on_pty([signal_number] {
        Tty tty;
        if (open_or_fail(tty) != 0) return 99;
        // The signal ends the process without running Tty's destructor, so what gives the terminal
        // back must run on the signal itself.
        kill(getpid(), signal_number);
        return 98;  // not reached
    });
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status;
    EXPECT_EQ(WTERMSIG(run.status), signal_number);
    expect_given_back(run);
}

// sigabbrev_np turns SIGINT into "INT", which makes a valid test name suffix.
INSTANTIATE_TEST_SUITE_P(
    Signals, FatalSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT, SIGSEGV),
    [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// Unbounded recursion: the handler still runs, on its own stack.
volatile bool deeper = true;
// The volatile frame, the read of `deeper` and the addition after the call keep the compiler from
// turning this into a loop. At 4096 bytes a frame, a 1 MiB stack is gone within 256 calls.
int overflow(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    return deeper ? overflow(depth + 1) + frame[0] : 0;
}

TEST(Tty, AStackOverflowStillGivesTheTerminalBack) {
    ChildOnPty run = run_on_pty([] {
        rlimit small_stack{1 << 20, 1 << 20};
        setrlimit(RLIMIT_STACK, &small_stack);
        Tty tty;
        if (open_or_fail(tty) != 0) return 99;
        return overflow(0);
    });
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status;
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    expect_given_back(run);
}

// A SIGHUP ignored beforehand, as nohup does it, must not be caught by open: the child lives
// through the kill and exits with 0.
TEST(Tty, AnIgnoredSignalStaysIgnored) {
    ChildOnPty run = run_on_pty([] {
        signal(SIGHUP, SIG_IGN);
        Tty tty;
        if (open_or_fail(tty) != 0) return 99;
        kill(getpid(), SIGHUP);
        tty.close();
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    expect_given_back(run);
}

TEST(Tty, RefusesADumbTerminalWithAReason) {
    ChildOnPty run = run_on_pty([] {
        setenv("TERM", "dumb", 1);
        Tty tty;
        std::string error;
        if (tty.open(error)) return 1;
        return error.find("TERM") != std::string::npos ? 0 : 2;
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    // A refusal must come before the first byte is sent.
    EXPECT_EQ(run.output, "");
}

TEST(Tty, ReportsTheWindowSizeAndResizes) {
    ChildOnPty run = run_on_pty(
        [] {
            Tty tty;
            if (open_or_fail(tty) != 0) return 99;
            // Read before "ask" goes out, since the other side resizes on seeing it.
            TerminalSize first = tty.size();
            if (tty.write_all("ask\n") == false) return 97;
            for (int i = 0; i < 2000 && !tty.take_resized(); ++i) usleep(5000);  // up to 10 s on a loaded machine
            TerminalSize second = tty.size();
            tty.close();
            return first.columns == 80 && first.rows == 25 && second.columns == 70 && second.rows == 20 ? 0 : 1;
        },
        [resized = false](int master, const std::string& output) mutable {
            if (resized || output.find("ask") == std::string::npos) return;
            // winsize puts rows before columns: this is 70 columns by 20 rows.
            winsize smaller{20, 70, 0, 0};
            ioctl(master, TIOCSWINSZ, &smaller);  // the kernel signals the foreground: SIGWINCH
            resized = true;
        });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
}

}  // namespace
}  // namespace host::terminal
