#include "host/live_clock.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>

#include "vpc/machine.h"

namespace host {

namespace {

using Nanoseconds = std::chrono::nanoseconds;

Nanoseconds to_wall(uint64_t clocks) {
    return Nanoseconds(static_cast<int64_t>(clocks * 1000000000ull / vpc::clock_hz));
}

// A signal may land on any thread (the sound device has its own), and one
// that lands between the run's last look at its flags and its sleep would
// otherwise wait out the whole sleep: the handler writes a byte here, and
// every wait watches the other end. It is opened with the first clock, not
// as the program is loaded, so that it never takes the number of a
// standard descriptor the program was started without.
struct WakePipe {
    int read_end = -1;
    std::atomic<int> write_end{-1};  // read by signal handlers on any thread
    void open() {
        static const bool opened = [this] {
            int ends[2];
            if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return false;
            read_end = ends[0];
            write_end = ends[1];
            return true;
        }();
        (void)opened;
    }
    void drain() const {
        char bytes[64];
        while (read_end >= 0 && ::read(read_end, bytes, sizeof bytes) > 0) {
        }
    }
};
WakePipe wake_pipe;

}  // namespace

void wake_live_clock() {
    int write_end = wake_pipe.write_end;
    if (write_end < 0) return;
    int saved = errno;
    char byte = 0;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] ssize_t written = ::write(write_end, &byte, 1);
    errno = saved;
}

LiveClock::LiveClock() : start_(std::chrono::steady_clock::now()) { wake_pipe.open(); }

void LiveClock::resync(uint64_t clock) {
    start_ = std::chrono::steady_clock::now();
    start_clock_ = clock;
}

uint64_t LiveClock::at(std::chrono::steady_clock::time_point when) const {
    auto elapsed = std::chrono::duration_cast<Nanoseconds>(when - start_).count();
    if (elapsed <= 0) return start_clock_;
    return start_clock_ + static_cast<uint64_t>(elapsed) * vpc::clock_hz / 1000000000ull;
}

uint64_t LiveClock::now() const { return at(std::chrono::steady_clock::now()); }

LiveClock::Wake LiveClock::wait_until(uint64_t clock, int input_fd) const {
    auto target = start_ + to_wall(clock > start_clock_ ? clock - start_clock_ : 0);
    pollfd fds[2] = {{wake_pipe.read_end, POLLIN, 0}, {input_fd, POLLIN, 0}};
    nfds_t count = input_fd >= 0 ? 2 : 1;
    for (;;) {
        auto left = std::chrono::duration_cast<Nanoseconds>(target - std::chrono::steady_clock::now()).count();
        if (left <= 0) return Wake::reached;
        timespec timeout{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        int ready = ppoll(fds, count, &timeout, nullptr);
        if (ready < 0) {
            if (errno == EINTR) return Wake::woken;
            continue;
        }
        if (ready == 0) continue;  // the timeout: the loop's check ends it
        if (fds[0].revents != 0) {
            wake_pipe.drain();
            return Wake::woken;
        }
        if (count == 2 && fds[1].revents != 0) return Wake::input;
    }
}

}  // namespace host
