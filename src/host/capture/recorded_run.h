// One run of the intro on the virtual PC at full speed, and what a capture
// keeps of it: the speaker's timeline, the two stills, and when it ended.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "host/capture/capture_options.h"
#include "host/picture/frame_render.h"
#include "vpc/machine.h"

namespace capture {

// The virtual PC a capture runs on: a user at the DOS console, with the clock
// reading and key presses the options ask for. Every run made from the same
// options is the same run.
void prepare_machine(const CaptureOptions& options, vpc::Machine& machine);
vpc::Setup setup_for(const CaptureOptions& options);

// Runs the whole intro on `machine` with `host` watching; false with a
// one-line reason when the run did not end by exiting to DOS.
bool run_intro(vpc::Machine& machine, vpc::Observer& observer, std::string& error);

struct RecordedRun {
    std::vector<vpc::SpeakerChange> speaker;
    uint64_t end_clock = 0;
    uint64_t retraces = 0;
    // The title screen at the first retrace after the tune starts.
    host::RgbPicture title;
    // The credits at the first retrace at which they are brightest: the first
    // frame of the hold at full red.
    host::RgbPicture credits;
};

bool record_run(const CaptureOptions& options, RecordedRun& run, std::string& error);

}  // namespace capture
