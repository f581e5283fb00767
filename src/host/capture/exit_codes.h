// What dl07-capture's exit code tells a script; --help and the README list
// the same.
#pragma once

namespace host::capture {

constexpr int exit_done = 0;
constexpr int exit_failed = 1;
constexpr int exit_bad_usage = 2;
// Stopped by a signal: 128 + its number, as a shell reports it.
constexpr int exit_signal_base = 128;

}  // namespace host::capture
