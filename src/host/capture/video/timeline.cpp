/*
 * Turns the recorded screens into lists of frame times, one counted in retraces and one in 60 fps
 * slots. Both walk the screens in order and repeat a still picture at fixed gaps, and both end
 * with a frame at the last moment to be shown.
 */
#include "host/capture/video/timeline.h"

namespace host::capture {

std::vector<TimedFrame> master_timeline(const RecordedRun& run) {
    std::vector<TimedFrame> frames;
    const uint64_t last = run.last_shown_retrace();
    for (size_t i = 0; i < run.screens.size(); ++i) {
        uint64_t next = i + 1 < run.screens.size() ? run.screens[i + 1].retrace : last + 1;
        // A screen shown from retrace 10 until 200 gets frames at 10, 80 and 150.
        for (uint64_t retrace = run.screens[i].retrace; retrace < next; retrace += longest_master_gap)
            frames.push_back({retrace, i});
    }
    if (!frames.empty() && frames.back().time < last) frames.push_back({last, frames.back().screen});
    return frames;
}

// Multiplies before dividing, so the error does not grow with the slot: slot 60 gives 70.09, hence
// retrace 70.
uint64_t retrace_shown_at(uint64_t slot) { return slot * dots_per_second / (shared_fps * dots_per_frame); }

std::vector<TimedFrame> shared_timeline(const RecordedRun& run) {
    std::vector<TimedFrame> frames;
    if (run.screens.empty()) return frames;
    size_t first_closing = run.screens.size();
    while (first_closing > 0 && run.screens[first_closing - 1].retrace > run.retraces) --first_closing;
    const uint64_t last = run.last_shown_retrace();
    const uint64_t end_clock = last > run.retraces ? vpc::retrace_clock(last + 1) : run.end_clock;
    const uint64_t slots = (end_clock * shared_fps + vpc::clock_hz - 1) / vpc::clock_hz;
    size_t shown = 0;
    for (uint64_t slot = 0;; ++slot) {
        uint64_t retrace = retrace_shown_at(slot);
        // The pictures after the last retrace last a retrace each, less than
        // a slot: each is given a slot of its own, the later ones after it.
        while (shown + 1 < run.screens.size() && run.screens[shown + 1].retrace <= retrace)
            if (++shown >= first_closing) break;
        // Both are needed: the time is used up and every picture has had its slot.
        bool final = slot + 1 >= slots && shown + 1 == run.screens.size();
        if (frames.empty() || frames.back().screen != shown || slot - frames.back().time >= longest_shared_gap || final)
            frames.push_back({slot, shown});
        if (final) return frames;
    }
}

}  // namespace host::capture
