/*
 * Takes the controlling terminal for drawing, reports its size and writes to it, with open()
 * reading the capabilities between opening and taking, because the reading needs the descriptor
 * and the taking needs the sequences read.
 */
#include "host/terminal/tty.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace host::terminal {

bool Tty::open(std::string& error) {
    if (terminal_.is_taken()) return true;
    if (!terminal_.open("draw on", error)) return false;
    // The terminal's own entry, read with its descriptor, whose speed
    // tells what padding is due.
    if (!capabilities_.read(getenv("TERM"), {getenv("COLORTERM"), getenv("NO_COLOR")}, terminal_.fd(), error)) {
        terminal_.close();
        return false;
    }
    const std::string& enter = capabilities_.enter();
    const std::string& leave = capabilities_.leave();
    // The signal handlers keep copies of fixed size, so 512 bytes still pass and 513 are refused,
    // before anything on the terminal has changed.
    if (enter.size() > TakenTerminal::longest_sequence || leave.size() > TakenTerminal::longest_sequence) {
        terminal_.close();
        error = "the terminfo entry of TERM has sequences too long to take the screen with";
        return false;
    }
    // take() closes the terminal itself when it fails.
    return terminal_.take(enter, leave, error);
}

TerminalSize Tty::size() const {
    winsize ws{};
    if (!terminal_.is_open() || ioctl(terminal_.fd(), TIOCGWINSZ, &ws) != 0) return {};
    return {ws.ws_col, ws.ws_row};
}

bool Tty::write_all(const std::string& bytes) {
    if (!terminal_.is_open()) return false;
    const char* at = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(terminal_.fd(), at, left);
        // A signal can interrupt the write before any byte is sent; errno means something only
        // when n is negative.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // A write may accept only part of the bytes; the rest goes out on the next turn.
        at += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace host::terminal
