// The controlling terminal, taken for the run and given back on every way
// out: a normal close, exit(), a fatal signal, or a stop (Ctrl-Z).
#pragma once
#include <string>

#include "host/terminal/capabilities.h"
#include "host/terminal/size.h"

namespace host::terminal {

class Tty {
public:
    Tty() = default;
    Tty(const Tty&) = delete;
    Tty& operator=(const Tty&) = delete;
    ~Tty() { close(); }

    // Opens /dev/tty (not standard output, which may be redirected), checks
    // that the run is in its foreground and that TERM's terminfo entry can
    // place the cursor, switches off echo and line editing, takes the
    // screen as the entry says (the alternate screen, the cursor hidden),
    // and arms the signal handlers that undo all of it.
    bool open(std::string& error);
    // Leaves the terminal as it was found. Safe to call twice.
    void close();
    bool is_open() const { return fd_ >= 0; }

    int fd() const { return fd_; }
    // What the terminal can be sent: valid once open() has succeeded.
    const Capabilities& capabilities() const { return capabilities_; }
    TerminalSize size() const;
    // Writes all of `bytes`; false once the terminal has gone (hang-up).
    bool write_all(const std::string& bytes);

    // Set by the signal handlers, cleared by reading.
    bool take_resized();
    // The run was stopped (Ctrl-Z or SIGSTOP) and has continued: the terminal
    // is to be taken again and redrawn, and the wall clock has jumped.
    bool take_resumed();
    // Takes the terminal again after a stop.
    void retake();

private:
    int fd_ = -1;
    Capabilities capabilities_;
};

}  // namespace host::terminal
