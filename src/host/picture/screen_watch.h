// Whether a retrace may show anything other than the screen a front end
// looked at last. The machine counts every change to what a monitor shows;
// beyond those, a text screen changes only as the VGA blinks its cursor and
// the cells with the blink bit. Told from that count and two phases, without
// a copy of the screen, a live front end sleeps through every retrace that
// shows nothing new, and a capture copies only the screens that may be.
#pragma once
#include <stdint.h>

#include "vpc/machine.h"

namespace host::picture {

// Who shows the VGA's blinking of the text screen.
enum class Blinking {
    drawn,      // the front end draws each phase: a window, a video
    not_drawn,  // the front end leaves it to the display (a terminal blinks cells of its own) or shows none
};

class ScreenWatch {
public:
    explicit ScreenWatch(Blinking blinking = Blinking::drawn) : blinking_(blinking) {}

    // Whether retrace number `frame` may show anything but the screen looked
    // at last: the display changed since, or, where blinking is drawn, the
    // shown cursor or a blinking cell changes phase by then. True before the
    // first look.
    bool may_change(const vpc::Machine& machine, uint64_t frame) const;
    // The front end has looked at the machine's screen at its latest retrace.
    void looked(const vpc::Machine& machine);
    // Forgets the last look: the next retrace may show anything.
    void forget() { looked_any_ = false; }

private:
    Blinking blinking_;
    bool looked_any_ = false;
    uint64_t seen_changes_ = 0;    // the machine's display change count at the last look
    uint64_t looked_frame_ = 0;    // the retrace of the last look
    bool blinking_cells_ = false;  // the screen then had cells with the blink bit
};

}  // namespace host::picture
