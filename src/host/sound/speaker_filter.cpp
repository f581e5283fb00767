#include "host/sound/speaker_filter.h"

#include <cmath>

#include "contract.h"
#include "host/sound/synth_math.h"

namespace host::sound {

namespace {

// Far below the smallest step of a 16-bit or even a 24-bit sample.
constexpr double resting_level = 1e-10;
// How often, in samples, a silent filter looks whether it has died away.
constexpr uint64_t settle_interval = 64;

// Where a second-order low or high pass of quality `q` has its centre so
// that it is 3 dB down at `corner_hz`. Only at q = 1/sqrt(2) are the two
// the same: a gentler q is 3 dB down below its centre on a low pass, and
// above it on a high pass. The corner is found on the analog prototype
// 1 / (s^2 + s/q + 1), whose response is 3 dB down where
// w^2 = (2 - 1/q^2 + sqrt((2 - 1/q^2)^2 + 4)) / 2, and carried over the
// bilinear transform's frequency warping.
double centre_for_corner(double rate, double corner_hz, double q, bool high) {
    double k = 2 - 1 / (q * q);
    double prototype_corner = std::sqrt((k + std::sqrt(k * k + 4)) / 2);
    if (high) prototype_corner = 1 / prototype_corner;
    return rate / M_PI * synth_math::atan(synth_math::tan(M_PI * corner_hz / rate) / prototype_corner);
}

// Second-order sections after the audio cookbook's bilinear designs.
void design(double* b, double* a, double rate, double hz, double q, bool high) {
    double w0 = 2 * M_PI * hz / rate, c = synth_math::cos(w0), alpha = synth_math::sin(w0) / (2 * q);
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

SpeakerFilter::SpeakerFilter(const SpeakerResponse& response, int sample_rate) {
    double rate = sample_rate;
    const SpeakerResponse& r = response;
    // Past half the rate a corner folds back, and a design at or below 0 Hz
    // has no centre: the coefficients would be noise, or not numbers at all.
    PRECONDITION(r.shaped && r.dc_blocker_hz > 0 && r.dc_blocker_hz < rate / 2 && r.bass_corner_hz > 0 &&
                     r.bass_corner_hz < r.treble_corner_hz && r.treble_corner_hz < rate / 2 && r.bass_q > 0 &&
                     r.treble_q > 0,
                 "a speaker filter is built from a shaped response whose corners lie between 0 Hz and half the "
                 "sample rate, the bass corner below the treble one, and whose qualities are above zero");
    double b[3], a[2];
    design(b, a, rate, centre_for_corner(rate, r.bass_corner_hz, r.bass_q, true), r.bass_q, true);
    state_.high_pass = {b[0], b[1], b[2], a[0], a[1]};
    design(b, a, rate, centre_for_corner(rate, r.treble_corner_hz, r.treble_q, false), r.treble_q, false);
    state_.low_pass = {b[0], b[1], b[2], a[0], a[1]};
    dc_pole_ = synth_math::exp(-2 * M_PI * r.dc_blocker_hz / rate);
}

void SpeakerFilter::run(double* samples, size_t count, double gain, uint64_t first) {
    // The state stays in a local for the whole block: kept in the object,
    // each sample would wait on the stores of the one before.
    State state = state_;
    const double pole = dc_pole_;
    for (size_t i = 0; i < count; ++i) {
        double x = samples[i] * gain;
        if (x == 0 && (first + i) % settle_interval == 0) settle(state);
        double y = state.low_pass.step(state.high_pass.step(x));
        double blocked = y - state.dc_x1 + pole * state.dc_y1;
        state.dc_x1 = y;
        state.dc_y1 = blocked;
        samples[i] = blocked;
    }
    state_ = state;
}

void SpeakerFilter::settle(State& s) {
    const double values[] = {s.high_pass.x1, s.high_pass.x2, s.high_pass.y1, s.high_pass.y2, s.low_pass.x1,
                             s.low_pass.x2,  s.low_pass.y1,  s.low_pass.y2,  s.dc_x1,        s.dc_y1};
    for (double v : values)
        if (std::fabs(v) >= resting_level) return;
    s.high_pass.x1 = s.high_pass.x2 = s.high_pass.y1 = s.high_pass.y2 = 0;
    s.low_pass.x1 = s.low_pass.x2 = s.low_pass.y1 = s.low_pass.y2 = 0;
    s.dc_x1 = s.dc_y1 = 0;
}

bool SpeakerFilter::at_rest() const {
    const State& s = state_;
    return s.high_pass.x1 == 0 && s.high_pass.x2 == 0 && s.high_pass.y1 == 0 && s.high_pass.y2 == 0 &&
           s.low_pass.x1 == 0 && s.low_pass.x2 == 0 && s.low_pass.y1 == 0 && s.low_pass.y2 == 0 && s.dc_x1 == 0 &&
           s.dc_y1 == 0;
}

}  // namespace host::sound
