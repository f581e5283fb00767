#include "host/speaker_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace host {

namespace {

constexpr int half_width = SpeakerSynth::step_half_width;
constexpr int taps = 2 * half_width;
constexpr int phases = 512;
// Edges pass up to 42 % of the sample rate; the window keeps what folds back
// from above the Nyquist frequency far below hearing.
constexpr double cutoff = 0.42;

// Small-speaker response: the cone gives little below ~120 Hz, and its mass
// and the case roll the top off gently from ~5.5 kHz.
constexpr double speaker_high_pass_hz = 120;
constexpr double speaker_high_pass_q = 0.707;
constexpr double speaker_low_pass_hz = 5500;
constexpr double speaker_low_pass_q = 0.6;
constexpr double dc_blocker_hz = 10;

// step_weights[phase][tap]: how much of a unit step whose edge lies `phase /
// phases` of a sample after sample n0 lands on sample n0 - half_width + 1 + tap.
// Each row sums to exactly 1, so the level after an edge is exact.
using StepTable = std::array<std::array<double, taps>, phases>;

StepTable make_step_table() {
    // The band-limited step is the running integral of a windowed sinc.
    const int points = taps * phases + 1;
    std::vector<double> step(static_cast<size_t>(points));
    auto impulse = [](double u) {
        double x = 2 * cutoff * u;
        double sinc = x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
        double window = 0.42 + 0.5 * std::cos(M_PI * u / half_width) + 0.08 * std::cos(2 * M_PI * u / half_width);
        return 2 * cutoff * sinc * window;
    };
    double du = 1.0 / phases, sum = 0, previous = impulse(-half_width);
    step[0] = 0;
    for (int k = 1; k < points; ++k) {
        double value = impulse(-half_width + k * du);
        sum += (previous + value) * du / 2;
        previous = value;
        step[static_cast<size_t>(k)] = sum;
    }
    for (double& s : step) s /= sum;
    auto step_at = [&](int k) { return k <= 0 ? 0.0 : k >= points - 1 ? 1.0 : step[static_cast<size_t>(k)]; };

    StepTable table{};
    for (int p = 0; p < phases; ++p) {
        double total = 0;
        for (int t = 0; t < taps; ++t) {
            int j = t - half_width + 1;  // sample n0 + j
            // The sample gets the part of the step between its own time and the one before.
            double w = step_at((j + half_width) * phases - p) - step_at((j - 1 + half_width) * phases - p);
            table[static_cast<size_t>(p)][static_cast<size_t>(t)] = w;
            total += w;
        }
        for (double& w : table[static_cast<size_t>(p)]) w /= total;
    }
    return table;
}

const StepTable& step_table() {
    static const StepTable table = make_step_table();
    return table;
}

}  // namespace

double SpeakerSynth::Biquad::step(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

namespace {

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

SpeakerSynth::SpeakerSynth(const SynthOptions& options) : options_(options) {
    step_table();
    double rate = options_.sample_rate;
    double b[3], a[2];
    design(b, a, rate, speaker_high_pass_hz, speaker_high_pass_q, true);
    high_pass_ = {b[0], b[1], b[2], a[0], a[1]};
    design(b, a, rate, speaker_low_pass_hz, speaker_low_pass_q, false);
    low_pass_ = {b[0], b[1], b[2], a[0], a[1]};
    dc_pole_ = std::exp(-2 * M_PI * dc_blocker_hz / rate);
}

void SpeakerSynth::add(const vpc::SpeakerChange& change) { changes_.push_back(change); }

double SpeakerSynth::sample_time_of(uint64_t clock) const {
    return static_cast<double>(clock) * options_.sample_rate / static_cast<double>(vpc::clock_hz);
}

uint64_t SpeakerSynth::clock_needed_for(size_t count) const {
    uint64_t samples = position_ + count + half_width;
    uint64_t rate = static_cast<uint64_t>(options_.sample_rate);
    return (samples * vpc::clock_hz + rate - 1) / rate;
}

// Mode 3 of the timer: an odd count stays high half a clock longer than low.
uint32_t SpeakerSynth::half_period(bool high) const { return high ? (divisor_ + 1) / 2 : divisor_ / 2; }

// A tone above the Nyquist frequency cannot be heard and cannot be sampled;
// the speaker then rests at the wave's mean.
bool SpeakerSynth::audible() const {
    return static_cast<uint64_t>(divisor_) * static_cast<uint64_t>(options_.sample_rate) >= 2 * vpc::clock_hz;
}

void SpeakerSynth::add_edge(uint64_t clock, double delta) {
    double t = sample_time_of(clock);
    double whole = std::floor(t);
    int phase = static_cast<int>(std::lround((t - whole) * phases));
    if (phase == phases) {
        phase = 0;
        whole += 1;
    }
    int64_t first = static_cast<int64_t>(whole) - half_width + 1 - static_cast<int64_t>(position_);
    const auto& weights = step_table()[static_cast<size_t>(phase)];
    size_t needed = static_cast<size_t>(std::max<int64_t>(first + taps, 1));
    if (steps_.size() < needed) steps_.resize(needed, 0.0);
    for (int k = 0; k < taps; ++k) {
        // Whatever an edge that came too late owes to samples already out
        // goes into the first one still to come, so the level stays right.
        int64_t at = std::max<int64_t>(first + k, 0);
        steps_[static_cast<size_t>(at)] += delta * weights[static_cast<size_t>(k)];
    }
}

void SpeakerSynth::apply(const vpc::SpeakerChange& change) {
    uint64_t clock = std::max(change.clock, edges_done_until_);
    uint32_t divisor = change.divisor == 0 ? 65536u : change.divisor;
    if (change.gate && !gate_) {
        // A rising gate reloads the count: the wave starts high, in phase.
        gate_ = true;
        divisor_ = next_divisor_ = divisor;
        if (audible()) {
            level_ = 1;
            add_edge(clock, 1);
            next_toggle_ = clock + half_period(true);
        }
    } else if (!change.gate && gate_) {
        gate_ = false;
        add_edge(clock, -level_);
        level_ = 0;
        divisor_ = next_divisor_ = divisor;
    } else if (gate_) {
        // A new count takes over when the current half-cycle ends.
        next_divisor_ = divisor;
        if (level_ == 0) {
            divisor_ = divisor;
            if (audible()) {
                level_ = 1;
                add_edge(clock, 1);
                next_toggle_ = clock + half_period(true);
            }
        }
    } else {
        divisor_ = next_divisor_ = divisor;
    }
}

void SpeakerSynth::generate_edges_before(uint64_t sample) {
    uint64_t rate = static_cast<uint64_t>(options_.sample_rate);
    uint64_t horizon = (sample * vpc::clock_hz + rate - 1) / rate;
    constexpr uint64_t never = std::numeric_limits<uint64_t>::max();
    for (;;) {
        uint64_t change_at = changes_.empty() ? never : std::max(changes_.front().clock, edges_done_until_);
        uint64_t toggle_at = level_ != 0 ? next_toggle_ : never;
        if (std::min(change_at, toggle_at) >= horizon) break;
        if (change_at <= toggle_at) {
            apply(changes_.front());
            changes_.pop_front();
            continue;
        }
        divisor_ = next_divisor_;
        if (!audible()) {
            add_edge(toggle_at, -level_);
            level_ = 0;
            continue;
        }
        level_ = -level_;
        add_edge(toggle_at, 2.0 * level_);
        next_toggle_ = toggle_at + half_period(level_ > 0);
    }
    edges_done_until_ = std::max(edges_done_until_, horizon);
}

double SpeakerSynth::shape(double x) {
    if (!options_.speaker_filter) return x;
    double y = low_pass_.step(high_pass_.step(x));
    double blocked = y - dc_x1_ + dc_pole_ * dc_y1_;
    dc_x1_ = y;
    dc_y1_ = blocked;
    return blocked;
}

void SpeakerSynth::render(float* out, size_t count) {
    generate_edges_before(position_ + count + half_width);
    if (steps_.size() < count) steps_.resize(count, 0.0);
    for (size_t i = 0; i < count; ++i) {
        integrator_ += steps_[i];
        double value = shape(integrator_ * amplitude);
        out[i] = static_cast<float>(std::clamp(value, -1.0, 1.0));
    }
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<long>(count));
    position_ += count;
}

std::vector<float> render_speaker_timeline(const std::vector<vpc::SpeakerChange>& timeline, uint64_t end_clock,
                                           const SynthOptions& options) {
    SpeakerSynth synth(options);
    for (const vpc::SpeakerChange& change : timeline) synth.add(change);
    uint64_t rate = static_cast<uint64_t>(options.sample_rate);
    size_t total = static_cast<size_t>((end_clock * rate + vpc::clock_hz - 1) / vpc::clock_hz);
    std::vector<float> samples(total);
    constexpr size_t chunk = 4096;
    for (size_t done = 0; done < total; done += chunk) synth.render(samples.data() + done, std::min(chunk, total - done));
    return samples;
}

}  // namespace host
