#include "host/terminal/keys.h"

#include <sys/ioctl.h>

#include <algorithm>

namespace host::terminal {

namespace {

// The key the machine is told of: which key it was stays unknown, since
// reading it would take it from the shell. The space bar is harmless to
// every listener.
constexpr uint8_t noticed_scancode = 0x39;
constexpr uint8_t noticed_ascii = ' ';

}  // namespace

void KeySensor::attach(int fd) {
    fd_ = fd;
    hung_up_ = false;
    rebase();
}

size_t KeySensor::pending() const {
    int count = 0;
    // An unattached sensor or a failed query counts as an empty queue.
    if (fd_ < 0 || ioctl(fd_, FIONREAD, &count) != 0 || count < 0) return 0;
    return static_cast<size_t>(count);
}

void KeySensor::rebase() { seen_ = pending(); }

bool KeySensor::key_went_down() {
    size_t now = pending();
    bool grew = now > seen_;
    seen_ = now;
    return grew;
}

bool KeySensor::serve(vpc::Machine& machine, uint64_t wall, bool woken) {
    if (!key_went_down()) {
        // Readable with nothing to read: the terminal has hung up.
        if (woken && queue_was_empty()) hung_up_ = true;
        return false;
    }
    machine.press(woken ? std::max(machine.now(), wall) : machine.now(), noticed_scancode, noticed_ascii);
    return true;
}

}  // namespace host::terminal
