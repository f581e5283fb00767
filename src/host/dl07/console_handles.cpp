/*
 * Tells by isatty and fstat whether a handle is the console; one that fstat cannot examine, such
 * as a closed one, counts as the console.
 */
#include "host/dl07/console_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

bool handle_is_console(int fd) {
    if (isatty(fd)) return true;
    struct stat st {};
    if (fstat(fd, &st) != 0) return true;
    return !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode);
}

bool has_terminal() {
    if (isatty(STDOUT_FILENO)) return true;
    // Opened only as a test: it fails when there is no controlling terminal.
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace host
