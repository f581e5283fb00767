// A speaker's response (speaker_response.h) as a filter on the sound: a
// high pass and a low pass of the second order, then a DC blocker.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "host/sound/speaker_response.h"

namespace host::sound {

class SpeakerFilter {
public:
    // The response must be a shaped one, its corners between 0 Hz and half
    // the sample rate, the bass corner below the treble one, and its
    // qualities above zero.
    SpeakerFilter(const SpeakerResponse& response, int sample_rate);

    // Filters `count` samples in place, each first scaled by `gain`; the
    // first of them is sample number `first` of the stream.
    void run(double* samples, size_t count, double gain, uint64_t first);
    // The state is exactly at rest: silence in gives silence out.
    bool at_rest() const;

private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double step(double x) {
            double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    struct State {
        Biquad high_pass, low_pass;
        double dc_x1 = 0, dc_y1 = 0;
    };
    // After a sound has died away under silence, the state only decays
    // towards zero without reaching it: once it is far below anything a
    // sample can show, it is set to rest, and silence costs nothing.
    static void settle(State& state);

    State state_;
    double dc_pole_ = 0;
};

}  // namespace host::sound
