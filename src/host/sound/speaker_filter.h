// The response of a small PC speaker: the cone gives little bass, and its
// mass and the case roll the treble off; a DC blocker keeps the output
// centred.
#pragma once

namespace host {

class SpeakerFilter {
public:
    explicit SpeakerFilter(int sample_rate);
    double step(double x);

private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double step(double x);
    };
    Biquad high_pass_, low_pass_;
    double dc_x1_ = 0, dc_y1_ = 0, dc_pole_ = 0;
};

}  // namespace host
