// The presentation a live front end that draws pixels shares with any other:
// at each retrace the machine's screen is taken when it may have changed and
// held back when it shows a new picture; when a held screen falls due (as
// long after its retrace as its sound is heard), the RGB picture is brought
// up to date with it and the rectangles that changed are told, for the front
// end to draw. Nothing here knows of a window system: a window, a
// framebuffer or a test draws `picture()` where `show_next` says.
//
// The parts stand on their own where a front end needs less: ScreenWatch
// decides whether a retrace may show something new, HeldFrames when a frame
// is due, ShownPicture which pixels changed.
#pragma once
#include <stdint.h>

#include <vector>

#include "host/picture/frame_render.h"
#include "host/picture/held_frames.h"
#include "host/picture/scaler.h"
#include "host/picture/screen_watch.h"
#include "host/picture/shown_picture.h"
#include "vpc/machine.h"

namespace host::picture {

class Presenter {
public:
    static constexpr uint64_t nothing_held = HeldFrames<ScreenSnapshot>::none;

    // --- the machine's side -----------------------------------------------
    // Whether retrace number `frame` may show anything but the screen taken
    // last: a front end that meets only such retraces on time misses nothing.
    bool may_change(const vpc::Machine& machine, uint64_t frame) const { return watch_.may_change(machine, frame); }
    // At a retrace: takes the machine's screen if it may have changed, and
    // holds it back if it shows another picture than the one taken last.
    // True when a screen was held.
    bool take(const vpc::Machine& machine);

    // --- the wall clock's side -------------------------------------------
    // When the earliest screen held falls due with the picture `delay`
    // behind its retrace, or nothing_held.
    uint64_t next_due(uint64_t delay) const { return held_.next_due(delay); }
    // Shows the earliest screen held if it is due with the wall clock at
    // `wall`: false when none is. Otherwise `changed` gets the rectangles of
    // picture() that it changed (none where its pixels are the same). Each
    // screen is shown once, in the order taken, however late.
    bool show_next(uint64_t wall, uint64_t delay, std::vector<PixelRect>& changed);

    // Whether a screen has been shown, and its pixels.
    bool shown_any() const { return shown_.any(); }
    const RgbPicture& picture() const { return shown_.picture(); }

    // Lets go of the screens held: they are not to be shown (the picture went away).
    void drop_held() { held_.clear(); }

private:
    ScreenWatch watch_{Blinking::drawn};
    ScreenSnapshot taken_;
    bool taken_any_ = false;
    HeldFrames<ScreenSnapshot> held_;
    ShownPicture shown_;
};

}  // namespace host::picture
