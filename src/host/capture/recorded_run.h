// One run of the intro on the virtual PC at full speed, and what a capture
// keeps of it: the speaker's timeline, the two stills, every picture the
// monitor showed and from which retrace on, and when the run ended.
#pragma once
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/capture/capture_options.h"
#include "host/picture/frame_render.h"
#include "vpc/machine.h"

namespace host::capture {

// What the monitor showed from retrace `retrace` on (0 is the screen at
// power-on, before the first retrace) until the next one of these. Kept as
// the display state, a few kilobytes, and made into pixels when needed.
struct ShownScreen {
    uint64_t retrace = 0;
    picture::ScreenSnapshot screen;
};

struct RecordedRun {
    std::vector<vpc::SpeakerChange> speaker;
    uint64_t end_clock = 0;
    uint64_t retraces = 0;  // the last retrace of the run
    // The title screen at the first retrace after the tune starts.
    picture::RgbPicture title;
    // The credits at the first retrace at which they are brightest: the first
    // frame of the hold at full red.
    picture::RgbPicture credits;
    // Each shows a picture other than the one before it; empty unless asked for.
    // What the program did on the clock of the last retrace no retrace
    // showed: it follows as the retraces after the last, as a monitor left
    // on would show it. The palette's last values get the frame that every
    // value the program sets is owed, then comes the screen the run left.
    std::vector<ShownScreen> screens;
    // The retrace of the last picture: `retraces`, or a later one when
    // the run ended with pictures no retrace showed.
    uint64_t last_shown_retrace() const {
        return screens.empty() ? retraces : std::max(retraces, screens.back().retrace);
    }
};

// The virtual PC a capture runs on: a user at the DOS console, with the clock
// reading and key presses the options ask for. Every run made from the same
// options is the same run.
vpc::Setup setup_for(const CaptureOptions& options);

// False with a one-line reason when the run did not end by exiting to DOS or
// never showed the stills. `keep_screens` keeps what the videos need.
bool record_run(const CaptureOptions& options, bool keep_screens, RecordedRun& run, std::string& error);

}  // namespace host::capture
