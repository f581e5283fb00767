// A program started with standard input, output or error closed would hand
// that number to the next file it opens (a pipe, the sound device, the
// display's connection) and then write its texts or its messages into it.
#pragma once

namespace host {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, the
// wrong way round (standard input for writing, the outputs for reading), so
// that using one still fails with EBADF, as it would have, and a message
// can name that cause. To be called before anything else is opened; false,
// with errno, when /dev/null cannot be opened.
bool open_standard_descriptors();

}  // namespace host
