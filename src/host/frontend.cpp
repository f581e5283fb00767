#include "host/frontend.h"

#include <errno.h>
#include <unistd.h>

namespace host {

void Frontend::stdout_written(vpc::Machine&, const uint8_t* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(STDOUT_FILENO, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

}  // namespace host
