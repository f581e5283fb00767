// What counts as the console on Linux, where DOS would ask its devices.
#pragma once

namespace host {

// A standard handle counts as redirected, as DOS would see a file, only when
// it is a file or a pipe. A program started from a desktop has its handles
// on /dev/null or a log socket, where no one reads the texts: they belong
// on the screen then.
bool handle_is_console(int fd);

// Whether standard output or the controlling terminal can show the intro.
bool has_terminal();

}  // namespace host
