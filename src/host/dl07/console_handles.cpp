/*
 * Tells what kind of thing a descriptor is by asking the system about it, and looks for a usable
 * terminal by trying to open one.
 */
#include "host/dl07/console_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host::dl07 {

bool handle_is_console(int fd) {
    if (isatty(fd)) return true;
    struct stat st {};
    // A descriptor fstat fails on, such as a closed one, counts as the console too.
    if (fstat(fd, &st) != 0 || S_ISSOCK(st.st_mode)) return true;
    if (!S_ISCHR(st.st_mode)) return false;
    // Device numbers are compared, so the path it was opened by does not matter.
    struct stat null {};
    return stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && null.st_rdev == st.st_rdev;
}

bool has_terminal(std::string& why_not) {
    if (isatty(STDOUT_FILENO)) return true;
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why_not = std::string("no terminal: standard output is not one, and /dev/tty cannot be opened: ") +
                  std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace host::dl07
