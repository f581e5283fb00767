// How dl07 ends, as its help, its manual and the README list it. A run
// that goes to its end returns the program's own code, 0 as on DOS.
#pragma once

namespace host::dl07 {

// No front end that was asked for, out of memory, or a lost write to
// standard output.
constexpr int exit_failure = 1;
// A setting or an argument dl07 does not know.
constexpr int exit_bad_usage = 2;
// The run on the virtual PC stopped.
constexpr int exit_run_stopped = 70;

}  // namespace host::dl07
