#include "host/sound/step_buffer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "contract.h"
#include "host/sound/synth_math.h"

namespace host::sound {

namespace {

constexpr int half_width = StepBuffer::half_width;
constexpr int taps = 2 * half_width;
constexpr int phases = 512;
// Steps pass up to 42 % of the sample rate; the window keeps what folds
// back from above the Nyquist frequency far below hearing.
constexpr double cutoff = 0.42;

// step_weights[phase][tap]: how much of a unit step whose time lies `phase /
// phases` of a sample after sample n0 lands on sample n0 - half_width + 1 + tap.
// Each row sums to exactly 1, so the level after a step is exact.
using StepTable = std::array<std::array<double, taps>, phases>;

StepTable make_step_table() {
    // The band-limited step is the running integral of a windowed sinc.
    const int points = taps * phases + 1;
    std::vector<double> step(static_cast<size_t>(points));
    auto impulse = [](double u) {
        double x = 2 * cutoff * u;
        double sinc = x == 0 ? 1.0 : synth_math::sin(M_PI * x) / (M_PI * x);
        double window = 0.42 + 0.5 * synth_math::cos(M_PI * u / half_width) +
                        0.08 * synth_math::cos(2 * M_PI * u / half_width);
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

StepBuffer::StepBuffer(uint64_t clock_rate, int sample_rate) : clock_rate_(clock_rate), sample_rate_(sample_rate) {
    PRECONDITION(clock_rate > 0 && sample_rate > 0, "a step buffer's clock and sample rates are above zero");
    step_table();
}

double StepBuffer::sample_time_of(uint64_t clock) const {
    return static_cast<double>(clock) * sample_rate_ / static_cast<double>(clock_rate_);
}

uint64_t StepBuffer::clock_needed_for(size_t count) const {
    uint64_t samples = position_ + count + half_width;
    uint64_t rate = static_cast<uint64_t>(sample_rate_);
    return (samples * clock_rate_ + rate - 1) / rate;
}

void StepBuffer::add_step(uint64_t clock, double delta) {
    PRECONDITION(std::isfinite(delta), "a step changes the level by a finite amount");
    double t = sample_time_of(clock);
    PRECONDITION(t < static_cast<double>(position_ + reach), "a step falls within reach of the samples still to come");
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
    if (first >= 0) {
        // The usual case, each weight on a sample of its own: a loop the
        // compiler can run several taps at a time.
        double* into = steps_.data() + first;
        for (int k = 0; k < taps; ++k) into[k] += delta * weights[static_cast<size_t>(k)];
        return;
    }
    for (int k = 0; k < taps; ++k) {
        int64_t at = std::max<int64_t>(first + k, 0);
        steps_[static_cast<size_t>(at)] += delta * weights[static_cast<size_t>(k)];
    }
}

bool StepBuffer::read_samples(double* levels, size_t count) {
    // Past the last step waiting, the level holds: no step buffer to fill and read.
    size_t stepped = std::min(count, steps_.size());
    bool steady = true;
    for (size_t i = 0; i < stepped; ++i) {
        double step = steps_[i];
        if (step != 0) {
            level_ += step;
            settled_ = steady = false;
        } else if (!settled_) {
            settle();
        }
        levels[i] = level_;
    }
    if (stepped < count) {
        if (!settled_) settle();
        std::fill(levels + stepped, levels + count, level_);
    }
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<long>(stepped));
    position_ += count;
    return steady;
}

void StepBuffer::settle() {
    // Steps go between whole levels, and each one's weights add up to it
    // only within rounding: once they have all passed, the level is made
    // whole again, so that a silence is exactly silent.
    settled_ = true;
    double whole = std::round(level_);
    if (std::fabs(level_ - whole) < 1e-9) level_ = whole;
}

}  // namespace host::sound
