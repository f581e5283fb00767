// Descriptors 0, 1 and 2 as a program started with some of them closed
// finds them. Each closed one is opened on /dev/null before anything else is
// opened, so that no file, pipe or signal descriptor of the capture takes its
// number and is written to as if it were the terminal; and what was closed is
// remembered, so that --help told to write to a closed standard output fails
// for the reason it would have.
#pragma once

namespace capture {

class StandardDescriptors {
public:
    // First thing in main. False, with errno, when /dev/null cannot be opened.
    bool make_open();
    // Whether descriptor 0, 1 or 2 was closed when the capture started.
    bool was_closed(int fd) const { return fd >= 0 && fd < 3 && (closed_ & (1 << fd)) != 0; }

private:
    int closed_ = 0;
};

}  // namespace capture
