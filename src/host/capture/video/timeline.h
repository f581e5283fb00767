// When each video frame is shown. A run shows few pictures (a title that
// stands for twelve seconds, the steps of two fades), so each video gets a
// frame only where its picture changes, stamped with its exact time, and
// ffmpeg is asked to keep those times: every retrace of the master and every
// 60 fps slot of the shared copy still shows what it showed when each was a
// frame of its own, and the encoders get a small share of the frames
// (scripts/bench counts them). A still
// is repeated once a second all the same: a tool that takes the first frame
// at or after a moment (ffmpeg -ss) then finds the picture on screen then,
// not the next change twelve seconds on.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "host/capture/recorded_run.h"

namespace host::capture {

// The VGA's frame: 800 x 449 dots of a 25.175 MHz dot clock, 70.086 Hz.
constexpr uint64_t dots_per_second = 25175000, dots_per_frame = 800 * 449;
constexpr uint64_t shared_fps = 60;
constexpr uint64_t longest_master_gap = 70, longest_shared_gap = shared_fps;  // about a second

struct TimedFrame {
    uint64_t time;  // in the stream's time base: retraces for the master, 60 fps slots for the shared copy
    size_t screen;  // index into RecordedRun::screens
};

// Master: one frame per change, in retraces, and one a second while nothing
// changes; the last picture, the screen the run left, stands for a retrace,
// after a frame of the palette's last values when no retrace showed them.
std::vector<TimedFrame> master_timeline(const RecordedRun& run);

// The latest retrace at or before 60 fps slot `slot`; 0 is the screen at
// power-on, before the first retrace.
uint64_t retrace_shown_at(uint64_t slot);

// Shared copy: slot n shows the latest picture at or before it; a frame for
// each change and one a second while nothing changes; the pictures after the
// last retrace get a slot each however short they are; the slots run on to
// the end of the master's picture, the last one always a frame of its own.
std::vector<TimedFrame> shared_timeline(const RecordedRun& run);

}  // namespace host::capture
