/*
 * Detects typing by comparing the number of unread input bytes with the number remembered at the
 * previous look.
 */
#include "host/terminal/keys.h"

#include <sys/ioctl.h>

namespace host::terminal {

void KeySensor::attach(int fd) {
    fd_ = fd;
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

}  // namespace host::terminal
