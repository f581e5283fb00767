/*
 * Renders speaker changes into float samples, block by block. Each block moves the wave's edges
 * into the step buffer, reads levels back and scales them, through the filter if there is one.
 * Wave, buffer and filter carry their state from one block to the next, so a change must be added
 * before the block it affects is rendered.
 */
#include "host/sound/speaker_synth.h"

#include <algorithm>

namespace host::sound {

SpeakerSynth::SpeakerSynth(const SynthOptions& options)
    : options_(options),
      wave_(options.sample_rate),
      steps_(vpc::clock_hz, options.sample_rate),
      filter_(options.speaker.shaped ? std::optional<SpeakerFilter>(std::in_place, options.speaker, options.sample_rate)
                                     : std::nullopt) {}

void SpeakerSynth::render(float* out, size_t count) {
    // Edges are drawn half_width samples past the block, because a step's weights begin before its
    // own time.
    wave_.edges_before(steps_.clock_needed_for(count),
                       [this](uint64_t clock, double delta) { steps_.add_step(clock, delta); });
    if (levels_.size() < count) levels_.resize(count);
    uint64_t first = steps_.samples_read();
    bool steady = steps_.read_samples(levels_.data(), count);
    auto sample = [](double value) { return static_cast<float>(std::clamp(value, -1.0, 1.0)); };
    if (!filter_) {
        if (steady) {
            std::fill(out, out + count, sample(levels_[0] * amplitude));
            return;
        }
        for (size_t i = 0; i < count; ++i) out[i] = sample(levels_[i] * amplitude);
        return;
    }
    // A silent speaker through a filter at rest is silence, sample for sample.
    if (steady && levels_[0] == 0 && filter_->at_rest()) {
        std::fill(out, out + count, 0.0f);
        return;
    }
    // Passing the stream's sample number keeps the filter's rest checks on the same samples
    // however the stream is cut into blocks.
    filter_->run(levels_.data(), count, amplitude, first);
    for (size_t i = 0; i < count; ++i) out[i] = sample(levels_[i]);
}

std::vector<float> render_speaker_timeline(const std::vector<vpc::SpeakerChange>& timeline, uint64_t end_clock,
                                           const SynthOptions& options) {
    SpeakerSynth synth(options);
    for (const vpc::SpeakerChange& change : timeline) synth.add(change);
    uint64_t rate = static_cast<uint64_t>(options.sample_rate);
    // Rounded up, so a timeline ending between two samples keeps the earlier one; an end_clock of
    // 0 gives none.
    size_t total = static_cast<size_t>((end_clock * rate + vpc::clock_hz - 1) / vpc::clock_hz);
    std::vector<float> samples(total);
    constexpr size_t chunk = 4096;
    for (size_t done = 0; done < total; done += chunk)
        synth.render(samples.data() + done, std::min(chunk, total - done));
    return samples;
}

}  // namespace host::sound
