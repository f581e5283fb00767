// Notices keys going down on the terminal without reading them, so that
// everything typed during the run reaches the shell afterwards. Works on any
// terminal in non-canonical mode, such as a TakenTerminal: a front end that
// draws elsewhere (a framebuffer console) notices its keys as the terminal
// front end does.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "vpc/machine.h"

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

    // Tells the machine of a key that went down since the last look, and
    // says whether one did. `woken`: the run was woken by wake_fd()
    // becoming readable, so the key came at `wall`; otherwise it came while
    // the machine ran up to now. Woken with nothing to read, the terminal
    // has hung up.
    bool serve(vpc::Machine& machine, uint64_t wall, bool woken);
    // The descriptor that becomes readable when a key comes, while one can
    // be waited for; -1 once keys wait unread in the queue (it stays
    // readable) or the terminal has hung up: the run then looks at every
    // retrace that a key may matter to.
    int wake_fd() const { return queue_was_empty() && !hung_up_ ? fd_ : -1; }

private:
    int fd_ = -1;
    size_t seen_ = 0;
    bool hung_up_ = false;
};

}  // namespace host::terminal
