// What the page calls for a run's sound: the same synthesizer as dl07's live
// sound and dl07-capture's WAV, fed the run's speaker timeline as the
// samples it renders need it.
#include <optional>
#include <vector>

#include "host/settings.h"
#include "host/sound/speaker_synth.h"
#include "host/web/page_settings.h"

#define SOUND_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

std::optional<host::sound::SpeakerSynth> synth;
std::vector<float> samples;

}  // namespace

// A new run: the speaker at rest, sample 0 at virtual time 0, as the
// page's settings have it sound.
SOUND_EXPORT(speaker_open) void speaker_open(int sample_rate) {
    host::sound::SynthOptions options = host::synth_options(host::web::page_settings());
    options.sample_rate = sample_rate;
    synth.emplace(options);
}

// Changes arrive in clock order.
SOUND_EXPORT(speaker_add) void speaker_add(double clock, int divisor, int gate) {
    if (!synth) return;
    synth->add({static_cast<uint64_t>(clock), static_cast<uint16_t>(divisor), gate != 0});
}

// Every change before this clock must be in before the next `count`
// samples can be rendered.
SOUND_EXPORT(speaker_clock_needed) double speaker_clock_needed(int count) {
    return synth ? static_cast<double>(synth->clock_needed_for(static_cast<size_t>(count))) : 0;
}

// The next `count` samples.
SOUND_EXPORT(speaker_render) const float* speaker_render(int count) {
    samples.assign(static_cast<size_t>(count < 0 ? 0 : count), 0.0f);
    if (synth) synth->render(samples.data(), samples.size());
    return samples.data();
}
