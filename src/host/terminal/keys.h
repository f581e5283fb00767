// Notices keys going down on the terminal without reading them, so that
// everything typed during the run reaches the shell afterwards.
#pragma once
#include <stddef.h>

namespace host::terminal {

class KeySensor {
public:
    // `fd` is the terminal in non-canonical mode.
    void attach(int fd);
    // Takes what waits in the input queue now as already seen: keys typed
    // ahead of the run, or before a stop, are not new.
    void rebase();
    // True when bytes arrived since the last look. Nothing ever reads them,
    // so the queue only grows: a key is new when the count exceeds the count
    // seen. One look counts as one key however many bytes came (an arrow
    // key is three). When the queue shrinks (Ctrl-C flushes it, or another
    // process read it), the smaller count becomes the one seen.
    bool key_went_down();
    size_t pending() const;
    // Whether the input queue was empty at the last look: only then does
    // the terminal becoming readable tell of a new key.
    bool queue_was_empty() const { return seen_ == 0; }

private:
    int fd_ = -1;
    size_t seen_ = 0;
};

}  // namespace host::terminal
