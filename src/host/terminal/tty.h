// The controlling terminal drawn on: taken for the run (TakenTerminal) with
// the screen its terminfo entry says how to take (the alternate screen, the
// cursor hidden), and both given back on every way out.
#pragma once
#include <string>

#include "host/terminal/capabilities.h"
#include "host/terminal/size.h"
#include "host/terminal/taken_terminal.h"

namespace host::terminal {

class Tty {
public:
    // Opens /dev/tty, checks that the run is in its foreground and that
    // TERM's terminfo entry can place the cursor, and takes the terminal
    // and its screen as the entry says.
    bool open(std::string& error);
    // Leaves the terminal as it was found. Safe to call twice.
    void close() { terminal_.close(); }
    bool is_open() const { return terminal_.is_taken(); }

    int fd() const { return terminal_.fd(); }
    // What the terminal can be sent: valid once open() has succeeded.
    const Capabilities& capabilities() const { return capabilities_; }
    TerminalSize size() const;
    // Writes all of `bytes`; false once the terminal has gone (hang-up).
    bool write_all(const std::string& bytes);

    // As TakenTerminal's.
    bool take_resized() { return terminal_.take_resized(); }
    bool take_resumed() { return terminal_.take_resumed(); }
    void retake() { terminal_.retake(); }

private:
    TakenTerminal terminal_;
    Capabilities capabilities_;
};

}  // namespace host::terminal
