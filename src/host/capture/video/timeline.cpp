/*
 * Walks the recorded screens in order and lists which one each video frame shows and when, in
 * retraces or in 60 fps slots.
 */
#include "host/capture/video/timeline.h"

namespace capture {

std::vector<TimedFrame> master_timeline(const RecordedRun& run) {
    std::vector<TimedFrame> frames;
    for (size_t i = 0; i < run.screens.size(); ++i) {
        // The last screen runs through the final retrace, hence the 1 added. A screen from 100 to
        // 250 gives frames at 100, 170 and 240.
        uint64_t next = i + 1 < run.screens.size() ? run.screens[i + 1].retrace : run.retraces + 1;
        for (uint64_t retrace = run.screens[i].retrace; retrace < next; retrace += longest_master_gap)
            frames.push_back({retrace, i});
    }
    if (!frames.empty() && frames.back().time < run.retraces) frames.push_back({run.retraces, frames.back().screen});
    return frames;
}

// Rounds down: slot 60, one second in, gives 70.
uint64_t retrace_shown_at(uint64_t slot) { return slot * dots_per_second / (shared_fps * dots_per_frame); }

std::vector<TimedFrame> shared_timeline(const RecordedRun& run) {
    std::vector<TimedFrame> frames;
    if (run.screens.empty()) return frames;
    // Rounded up, so a partly filled last slot still counts.
    const uint64_t slots = (run.end_clock * shared_fps + vpc::clock_hz - 1) / vpc::clock_hz;
    size_t shown = 0;
    for (uint64_t slot = 0; slot < slots; ++slot) {
        uint64_t retrace = retrace_shown_at(slot);
        while (shown + 1 < run.screens.size() && run.screens[shown + 1].retrace <= retrace) ++shown;
        if (frames.empty() || frames.back().screen != shown || slot - frames.back().time >= longest_shared_gap ||
            slot + 1 == slots)
            frames.push_back({slot, shown});
    }
    return frames;
}

}  // namespace capture
