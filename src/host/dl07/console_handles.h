// What counts as the console on Linux, where DOS would ask its devices.
#pragma once
#include <string>

namespace host::dl07 {

// A standard handle counts as the console when it is a terminal, /dev/null
// or a socket: a program started from a desktop has its handles on
// /dev/null or a log socket, where no one reads the texts, and they belong
// on the screen then. A file, a pipe or any other device (/dev/full, a
// printer) counts as redirected, as DOS sees a file, PRN or AUX.
bool handle_is_console(int fd);

// Whether standard output or the controlling terminal can show the intro;
// if neither, why not, in a few words.
bool has_terminal(std::string& why_not);

}  // namespace host::dl07
