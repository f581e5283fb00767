#include "host/capture/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace capture {

bool StandardDescriptors::make_open() {
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free number is this one: every lower one is open.
        int opened = ::open("/dev/null", O_RDWR);
        if (opened < 0) return false;
        if (opened != fd) {
            ::close(opened);
            errno = EBADF;
            return false;
        }
        closed_ |= 1 << fd;
    }
    return true;
}

}  // namespace capture
