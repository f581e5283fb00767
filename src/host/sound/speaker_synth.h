// The PC speaker as sound: the speaker timeline of a run rendered into mono
// samples. Channel 2's square wave makes the edges, a band-limited step
// buffer samples them where the timer put them, so a tone starts and stops
// on the right sample and its pitch is exact, and the small-speaker filter
// gives it the speaker's voice. Free of any audio system: live audio, the
// WAV writer and the web page all render this way.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <vector>

#include "host/sound/speaker_filter.h"
#include "host/sound/square_wave.h"
#include "host/sound/step_buffer.h"
#include "host/sound/synth_options.h"
#include "vpc/machine.h"

namespace host::sound {

class SpeakerSynth {
public:
    explicit SpeakerSynth(const SynthOptions& options = {});

    // Changes arrive in clock order (SquareWave::add).
    void add(const vpc::SpeakerChange& change) { wave_.add(change); }
    // The next `count` samples; sample n is the sound at n / sample_rate
    // seconds of virtual time.
    void render(float* out, size_t count);
    // Every change before this clock must have been added for the next
    // `count` samples to come out exact.
    uint64_t clock_needed_for(size_t count) const { return steps_.clock_needed_for(count); }
    uint64_t samples_rendered() const { return steps_.samples_read(); }
    int sample_rate() const { return options_.sample_rate; }

    static constexpr int step_half_width = StepBuffer::half_width;
    // Peak of the bare square wave: -6 dB below full scale.
    static constexpr double amplitude = 0.5;

private:
    SynthOptions options_;
    SquareWave wave_;
    StepBuffer steps_;
    std::optional<SpeakerFilter> filter_;  // none for the bare square wave
    std::vector<double> levels_;           // one block of the speaker's level, then of the sound
};

// A whole timeline from clock 0 up to `end_clock`.
std::vector<float> render_speaker_timeline(const std::vector<vpc::SpeakerChange>& timeline, uint64_t end_clock,
                                           const SynthOptions& options = {});

}  // namespace host::sound
