// Ctrl-C, a termination request and a hang-up end a live run the same way
// in every front end: within a frame, with the terminal and the sound
// device given back, and an exit status of 128 + the signal's number. So
// does a closed pipe on standard output, as it ends any filter.
#pragma once
#include <functional>

namespace host::dl07 {

// Catches SIGINT, SIGTERM and SIGHUP, except one the caller ignores (nohup):
// each only notes that it came and wakes the run. SIGPIPE is set aside, to
// be told by the write that meets the closed pipe: the display's connection
// is a socket too, and losing it is no reason to end.
void catch_stop_signals();
// Standard output met a closed pipe: the run ends as if SIGPIPE had come,
// unless the caller ignores SIGPIPE, which makes it a lost write like any
// other.
void standard_output_pipe_closed();
// The first of them that came, or 0.
int stop_signal_received();
// Ends the process by the signal's own default action, so that its parent
// sees it ended by that signal (a shell's $? is 128 + its number).
[[noreturn]] void end_by_signal(int signal_number);

// Runs `call`, which may block for as long as it likes (a sound device
// opened on a FIFO that no one reads, a sound server that does not answer),
// on a thread of its own, and waits for it to return or for a stop signal:
// false when a signal came first. The call is then left to itself, and the
// caller is to end by the signal. What the call throws is thrown here.
bool call_unless_stopped(const std::function<void()>& call);

}  // namespace host::dl07
