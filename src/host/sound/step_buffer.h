// A band-limited step buffer: level changes go in at exact clock times,
// samples of the level come out. Each step is spread over the samples
// around its time as the running integral of a windowed sinc, so an edge
// that falls between two samples still lands where it belongs and nothing
// above the Nyquist frequency folds back.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace host::sound {

class StepBuffer {
public:
    // A step is spread over this many samples each side of its time.
    static constexpr int half_width = 16;
    // A step falls less than this many samples after the next one to be
    // read (21.8 s at 48 kHz). The buffer holds the samples about to be
    // read; a step far beyond them is a clock that means something else
    // ("never", another clock's units), and would take the memory of every
    // sample up to it.
    static constexpr uint64_t reach = uint64_t{1} << 20;

    // Both rates are above zero.
    StepBuffer(uint64_t clock_rate, int sample_rate);

    // Adds `delta`, a finite change, to the level from `clock` on, `clock`
    // within `reach` of the samples still to come. A step that comes after
    // the samples around it were read, however long after, still leaves the
    // level right: what it owes to them goes into the first sample still to
    // come. Steps may come in any order.
    void add_step(uint64_t clock, double delta);
    // Every step before this clock must be in before the next `count`
    // samples can be read exactly.
    uint64_t clock_needed_for(size_t count) const;
    // The level at the next `count` samples; sample n stands at
    // n / sample_rate seconds. True when no step falls on any of them: the
    // level is the same throughout.
    bool read_samples(double* levels, size_t count);

    uint64_t samples_read() const { return position_; }
    int sample_rate() const { return sample_rate_; }

private:
    double sample_time_of(uint64_t clock) const;
    void settle();

    uint64_t clock_rate_;
    int sample_rate_;
    uint64_t position_ = 0;      // next sample to come out
    std::vector<double> steps_;  // step weights on samples position_, position_ + 1, ...
    double level_ = 0;           // sum of all steps up to position_
    bool settled_ = true;        // no step has fallen since the level was last made whole
};

}  // namespace host::sound
