#include "host/sound/speaker_filter.h"

#include <cmath>

namespace host {

namespace {

// The cone gives little below ~120 Hz, and the top rolls off gently from ~5.5 kHz.
constexpr double speaker_high_pass_hz = 120;
constexpr double speaker_high_pass_q = 0.707;
constexpr double speaker_low_pass_hz = 5500;
constexpr double speaker_low_pass_q = 0.6;
constexpr double dc_blocker_hz = 10;

// Second-order sections after the audio cookbook's bilinear designs.
void design(double* b, double* a, double rate, double hz, double q, bool high) {
    double w0 = 2 * M_PI * hz / rate, c = std::cos(w0), alpha = std::sin(w0) / (2 * q);
    double a0 = 1 + alpha;
    if (high) {
        b[0] = (1 + c) / 2 / a0;
        b[1] = -(1 + c) / a0;
    } else {
        b[0] = (1 - c) / 2 / a0;
        b[1] = (1 - c) / a0;
    }
    b[2] = b[0];
    a[0] = -2 * c / a0;
    a[1] = (1 - alpha) / a0;
}

}  // namespace

double SpeakerFilter::Biquad::step(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

SpeakerFilter::SpeakerFilter(int sample_rate) {
    double rate = sample_rate;
    double b[3], a[2];
    design(b, a, rate, speaker_high_pass_hz, speaker_high_pass_q, true);
    high_pass_ = {b[0], b[1], b[2], a[0], a[1]};
    design(b, a, rate, speaker_low_pass_hz, speaker_low_pass_q, false);
    low_pass_ = {b[0], b[1], b[2], a[0], a[1]};
    dc_pole_ = std::exp(-2 * M_PI * dc_blocker_hz / rate);
}

double SpeakerFilter::step(double x) {
    double y = low_pass_.step(high_pass_.step(x));
    double blocked = y - dc_x1_ + dc_pole_ * dc_y1_;
    dc_x1_ = y;
    dc_y1_ = blocked;
    return blocked;
}

}  // namespace host
