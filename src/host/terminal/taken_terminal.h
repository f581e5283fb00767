// The controlling terminal, taken for a run and given back as it was found
// on every way out: a normal close, exit(), a fatal signal, or a stop
// (Ctrl-Z), after which it is taken again. While it is taken, echo, line
// editing and flow control are off, so that every key typed waits whole and
// unread in its input queue for the shell, where a KeySensor notices it.
// What the terminal is sent on taking it and before giving it back (a
// screen's own sequences) is the taker's: nothing, for a front end that
// draws elsewhere (a framebuffer console) and only notices the keys.
#pragma once
#include <stddef.h>

#include <string>

namespace host::terminal {

class TakenTerminal {
public:
    // The longest sequence that can be sent on taking and giving back: the
    // handlers keep their own copy, since they cannot allocate.
    static constexpr size_t longest_sequence = 512;

    TakenTerminal() = default;
    TakenTerminal(const TakenTerminal&) = delete;
    TakenTerminal& operator=(const TakenTerminal&) = delete;
    ~TakenTerminal() { close(); }

    // Opens /dev/tty (not standard input or output, which may be
    // redirected) and checks that the run is in its foreground; nothing is
    // changed yet. A failure says "no terminal to <use> (/dev/tty: ...)" or
    // why the run cannot take it.
    bool open(const char* use, std::string& error);
    // Takes the terminal opened: echo, line editing and flow control off,
    // `enter` sent, and the handlers armed that send `leave` and put the
    // settings back. One terminal is taken at a time. Closes it on failure.
    bool take(const std::string& enter, const std::string& leave, std::string& error);
    // Gives it back, if taken, and closes it. Safe to call twice.
    void close();

    bool is_open() const { return fd_ >= 0; }
    bool is_taken() const { return taken_; }
    int fd() const { return fd_; }

    // Set by the signal handlers, cleared by reading.
    bool take_resized();
    // The run was stopped (Ctrl-Z or SIGSTOP) and has continued: the terminal
    // is to be taken again, and the wall clock has jumped.
    bool take_resumed();
    // Takes the terminal again after a stop.
    void retake();

private:
    int fd_ = -1;
    bool taken_ = false;
};

}  // namespace host::terminal
