#include "host/standard_descriptors.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace host {

bool open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Without O_CLOEXEC: a child started later finds its standard descriptors as this program did.
        // It takes the lowest free number, this one, since those below it are open.
        if (::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY) < 0) return false;
    }
    return true;
}

}  // namespace host
