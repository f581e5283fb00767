#include "recording_notes.h"

#include <algorithm>
#include <cmath>

namespace tests::dos_check {

namespace {
// Longer than a period of the lowest note the speaker plays here, shorter
// than the tune's silence between two notes.
constexpr double longest_period_ms = 20;
}  // namespace

std::vector<HeardNote> notes_in(const std::vector<double>& samples, int rate) {
    std::vector<HeardNote> notes;
    if (samples.empty()) return notes;
    auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    double middle = (*low + *high) / 2, hysteresis = (*high - *low) / 4;
    // Crossings of the middle, each a quarter of the swing past it, so that
    // ringing on a level does not count; interpolated within the sample.
    struct Crossing {
        double at_ms;
        bool rising;
    };
    std::vector<Crossing> crossings;
    int side = 0;  // -1 below, +1 above, 0 not yet known
    for (size_t n = 1; n < samples.size(); ++n) {
        double v = samples[n];
        int now = v > middle + hysteresis ? 1 : v < middle - hysteresis ? -1 : side;
        if (side != 0 && now != side) {
            // Where the step passed the middle, between this sample and the last one on the other side.
            size_t from = n;
            while (from > 0 && (samples[from - 1] - middle) * now > 0) --from;
            double a = samples[from > 0 ? from - 1 : 0] - middle, b = samples[from] - middle;
            double fraction = a == b ? 0 : a / (a - b);
            crossings.push_back({(static_cast<double>(from) - 1 + fraction) * 1000 / rate, now > 0});
        }
        side = now;
    }
    size_t i = 0;
    while (i < crossings.size()) {
        size_t j = i;
        while (j + 1 < crossings.size() && crossings[j + 1].at_ms - crossings[j].at_ms < longest_period_ms) ++j;
        // The pitch from the middle four fifths: a speaker switched on or
        // off mid-period leaves an odd first or last cycle.
        double from = crossings[i].at_ms, to = crossings[j].at_ms, margin = (to - from) / 10;
        double first_rise = -1, last_rise = -1;
        int rises = 0, all_rises = 0;
        for (size_t k = i; k <= j; ++k) {
            if (!crossings[k].rising) continue;
            ++all_rises;
            if (crossings[k].at_ms < from + margin || crossings[k].at_ms > to - margin) continue;
            if (first_rise < 0) first_rise = crossings[k].at_ms;
            last_rise = crossings[k].at_ms;
            ++rises;
        }
        // A lone step (the speaker moving to its resting level) is no note.
        if (all_rises >= 2 && rises >= 2) notes.push_back({from, to, (rises - 1) * 1000.0 / (last_rise - first_rise)});
        i = j + 1;
    }
    return notes;
}

}  // namespace tests::dos_check
