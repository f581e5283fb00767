// The PC speaker as sound: renders the speaker timeline of a run into mono
// samples. The square wave's edges fall between samples wherever the timer
// puts them; each edge enters as a band-limited step, so a tone starts and
// stops on the right sample and its pitch is exact. Free of any audio system:
// live audio and the WAV writer render the same way.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <vector>

#include "vpc/machine.h"

namespace host {

struct SynthOptions {
    int sample_rate = 48000;
    // The response of a small PC speaker (bass and treble rolled off); off
    // gives the bare square wave.
    bool speaker_filter = true;
};

class SpeakerSynth {
public:
    explicit SpeakerSynth(const SynthOptions& options = {});

    // Changes arrive in clock order.
    void add(const vpc::SpeakerChange& change);
    // The next `count` samples; sample n is the sound at n / sample_rate
    // seconds of virtual time.
    void render(float* out, size_t count);
    // Every change before this clock must have been added for the next
    // `count` samples to come out exact.
    uint64_t clock_needed_for(size_t count) const;
    uint64_t samples_rendered() const { return position_; }
    int sample_rate() const { return options_.sample_rate; }

    // A band-limited step is spread over this many samples each side of its edge.
    static constexpr int step_half_width = 16;
    // Peak of the bare square wave: -6 dB below full scale.
    static constexpr double amplitude = 0.5;

private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double step(double x);
    };
    // Every edge that lies before sample `sample`.
    void generate_edges_before(uint64_t sample);
    void apply(const vpc::SpeakerChange& change);
    void add_edge(uint64_t clock, double delta);
    double sample_time_of(uint64_t clock) const;
    uint32_t half_period(bool high) const;
    bool audible() const;
    double shape(double x);

    SynthOptions options_;
    std::deque<vpc::SpeakerChange> changes_;
    uint64_t position_ = 0;          // next sample to come out
    std::vector<double> steps_;      // edge deltas spread over samples position_, position_ + 1, ...
    double integrator_ = 0;          // sum of all deltas up to position_
    uint64_t edges_done_until_ = 0;  // clock up to which edges are generated

    // The timer's square wave as the speaker sees it.
    bool gate_ = false;
    uint32_t divisor_ = 65536, next_divisor_ = 65536;
    int level_ = 0;                 // -1, 0 (speaker at rest), +1
    uint64_t next_toggle_ = 0;

    Biquad high_pass_, low_pass_;
    double dc_x1_ = 0, dc_y1_ = 0, dc_pole_ = 0;
};

// A whole timeline from clock 0 up to `end_clock`.
std::vector<float> render_speaker_timeline(const std::vector<vpc::SpeakerChange>& timeline, uint64_t end_clock,
                                           const SynthOptions& options = {});

}  // namespace host
