#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "host/terminal/frontend.h"
#include "host/terminal/keys.h"
#include "pty_child.h"
#include "vpc/machine.h"

namespace host::terminal {
namespace {

class KeySensorTest : public ::testing::Test {
protected:
    int master = -1, slave = -1;
    KeySensor sensor;

    void SetUp() override {
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios t{};
        tcgetattr(slave, &t);
        t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        tcsetattr(slave, TCSANOW, &t);
    }
    void TearDown() override {
        close(master);
        close(slave);
    }
    // Types on the keyboard side and waits until the bytes are queued (up to
    // 5 s: a loaded machine can be slow to move them).
    void type(const std::string& keys) {
        size_t before = sensor.pending();
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        for (int i = 0; i < 5000 && sensor.pending() < before + keys.size(); ++i) usleep(1000);
        ASSERT_EQ(sensor.pending(), before + keys.size());
    }
    std::string read_all() {
        char buffer[256];
        ssize_t n = read(slave, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
};

TEST_F(KeySensorTest, EachArrivalIsOneKeyAndNothingIsRead) {
    sensor.attach(slave);
    EXPECT_FALSE(sensor.key_went_down());
    type("a");
    EXPECT_TRUE(sensor.key_went_down());
    EXPECT_FALSE(sensor.key_went_down()) << "the same bytes are not a second key";
    type("\x1b[A");  // an arrow key: three bytes, one key
    EXPECT_TRUE(sensor.key_went_down());
    EXPECT_FALSE(sensor.key_went_down());
    EXPECT_EQ(read_all(), "a\x1b[A");
}

TEST_F(KeySensorTest, KeysTypedAheadAreNotNew) {
    sensor.attach(slave);
    type("echo hi\n");
    KeySensor later;
    later.attach(slave);
    EXPECT_FALSE(later.key_went_down());
    type("x");
    EXPECT_TRUE(later.key_went_down());
}

TEST_F(KeySensorTest, AShrunkenQueueIsTheNewBaseline) {
    sensor.attach(slave);
    type("abc");
    EXPECT_TRUE(sensor.key_went_down());
    EXPECT_EQ(read_all(), "abc");  // someone else took them (or Ctrl-C flushed them)
    EXPECT_FALSE(sensor.key_went_down());
    type("d");
    EXPECT_TRUE(sensor.key_went_down());
}

// Where the key that reaches the machine stands in time, and whether the
// terminal can still be waited on: a key that woke the run came at the wall
// clock, one found by looking while the machine ran; woken with nothing to
// read, the terminal has hung up and is not waited on again.
TEST_F(KeySensorTest, ServesAKeyAtItsMomentAndNoticesAHangUp) {
    struct Case {
        const char* what;
        bool typed, hang_up, woken;
        bool served;
        uint64_t key_after;  // how long after the machine's now the key went down; UINT64_MAX: no key
        bool waits_after;
    } cases[] = {
        {"a key that woke the run", true, false, true, true, 5000, false},
        {"a key found by looking", true, false, false, true, 0, false},
        {"woken with nothing to read: hung up", false, true, true, false, UINT64_MAX, false},
        {"looked with nothing to read", false, false, false, false, UINT64_MAX, true},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        sensor.attach(slave);
        ASSERT_EQ(sensor.wake_fd(), slave) << c.what;
        if (c.typed) type("k");
        if (c.hang_up) {
            close(master);
            master = -1;
        }
        vpc::Machine machine;
        machine.run([&] { machine.halt(); });  // the machine's now is its first event
        const uint64_t now = machine.now();
        EXPECT_EQ(sensor.serve(machine, now + 5000, c.woken), c.served) << c.what;
        EXPECT_EQ(sensor.wake_fd(), c.waits_after ? slave : -1) << c.what;
        machine.run([&] {
            while (machine.keyboard_buffer().empty() && machine.now() < vpc::clock_hz) machine.halt();
        });
        if (c.key_after == UINT64_MAX) {
            EXPECT_TRUE(machine.keyboard_buffer().empty()) << c.what;
        } else {
            ASSERT_EQ(machine.keyboard_buffer().size(), 1u) << c.what;
            EXPECT_EQ(machine.now(), now + c.key_after) << c.what;
        }
    }
}

// A whole front end on a real terminal: a key typed while the program waits
// reaches the machine, and the same bytes are still there for the shell.
int run_until_key(double seconds) {
    std::unique_ptr<Frontend> frontend = make_terminal_frontend();
    std::string error;
    if (!frontend->open(error)) return 99;
    vpc::Machine machine;
    machine.set_observer(frontend.get());
    vpc::RunResult result = machine.run([&machine, seconds] {
        machine.write_cell(0, 0x0751);  // a 'Q' shows that the run is drawing
        while (machine.keyboard_buffer().empty() && machine.now() < seconds * vpc::clock_hz) machine.halt();
        machine.exit(machine.keyboard_buffer().empty() ? 1 : 0);
    });
    frontend->close();
    return result.outcome == vpc::Outcome::exited ? result.exit_code : 98;
}

TEST(TerminalFrontendKeys, AKeyTypedDuringTheRunIsNoticedAndLeftForTheShell) {
    tests::terminal::ChildOnPty run =
        tests::terminal::run_on_pty([] { return run_until_key(10); },
                                    [typed = false](int master, const std::string& output) mutable {
                                        if (typed || output.find('Q') == std::string::npos) return;
                                        typed = write(master, "echo typed\n", 11) == 11;
                                    });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << "the machine saw no key";
    EXPECT_EQ(run.input_left, "echo typed\n");
    EXPECT_EQ(run.after.c_lflag, run.found.c_lflag);
}

TEST(TerminalFrontendKeys, KeysTypedBeforeTheRunDoNotCount) {
    tests::terminal::ChildOnPty run = tests::terminal::run_on_pty([] { return run_until_key(0.5); }, {}, "early");
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << "a key typed ahead was taken as new";
    EXPECT_EQ(run.input_left, "early");
}

}  // namespace
}  // namespace host::terminal
