// Ctrl-C, a termination request and a hang-up end a live run the same way
// in every front end: within a frame, with the terminal and the sound
// device given back, and an exit status of 128 + the signal's number.
#pragma once

namespace host {

// Catches SIGINT, SIGTERM and SIGHUP, except one the caller ignores (nohup):
// each only notes that it came and wakes the run.
void catch_stop_signals();
// The first of them that came, or 0.
int stop_signal_received();
// Ends the process by the signal's own default action, so that its parent
// sees it ended by that signal (a shell's $? is 128 + its number).
[[noreturn]] void end_by_signal(int signal_number);

}  // namespace host
