// Runs a piece of a test in a child process whose controlling terminal is a
// fresh pseudo-terminal, and records what reached that terminal.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace tests::terminal {

struct ChildOnPty {
    int status = -1;         // as waitpid gives it
    std::string output;      // everything the child wrote to the terminal
    termios found{};         // the terminal's settings before the child ran
    termios after{};         // and after it ended
    std::string input_left;  // what waits in the terminal's input queue at the end
};

// `scenario` runs in the child and gives its exit code. `parent_step` runs
// in the parent each time output arrives, with the master side to type on.
inline ChildOnPty run_on_pty(const std::function<int()>& scenario,
                             const std::function<void(int master, const std::string& output)>& parent_step = {},
                             const std::string& typed_before = "") {
    ChildOnPty run;
    int master = -1, slave = -1;
    winsize size{25, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return run;
    tcgetattr(slave, &run.found);
    if (!typed_before.empty()) {
        if (write(master, typed_before.data(), typed_before.size()) < 0) return run;
        // The bytes reach the queue a moment later, and on a loaded machine
        // that moment can be long: all of them must be there before the child
        // starts, or they would count as typed during its run.
        for (int tries = 0; tries < 2000; ++tries) {
            int pending = 0;
            ioctl(slave, FIONREAD, &pending);
            if (pending >= static_cast<int>(typed_before.size())) break;
            usleep(1000);
        }
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(master);
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        close(slave);
        setenv("TERM", "xterm-256color", 1);
        unsetenv("COLORTERM");
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        _exit(scenario());
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool ended = false;
    while (!ended) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
            char buffer[4096];
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                run.output.append(buffer, static_cast<size_t>(n));
                if (parent_step) parent_step(master, run.output);
            }
            continue;
        }
        ended = waitpid(pid, &run.status, WNOHANG) == pid;
        if (!ended && std::chrono::steady_clock::now() > deadline) kill(pid, SIGKILL);
    }
    for (;;) {  // what the child wrote just before it ended
        pollfd p{master, POLLIN, 0};
        char buffer[4096];
        ssize_t n = poll(&p, 1, 50) > 0 ? read(master, buffer, sizeof buffer) : 0;
        if (n <= 0) break;
        run.output.append(buffer, static_cast<size_t>(n));
    }
    tcgetattr(slave, &run.after);
    termios raw = run.after;
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    fcntl(slave, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    ssize_t n = read(slave, buffer, sizeof buffer);
    if (n > 0) run.input_left.assign(buffer, static_cast<size_t>(n));
    close(slave);
    close(master);
    return run;
}

}  // namespace tests::terminal
