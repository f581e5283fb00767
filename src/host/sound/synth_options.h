// What a front end asks of the speaker synthesizer: its sample rate and the
// speaker it sounds through. host::synth_options makes one from the
// settings, in the one place where a setting reaches the sound.
#pragma once

#include "host/sound/speaker_response.h"

namespace host::sound {

struct SynthOptions {
    int sample_rate = 48000;
    SpeakerResponse speaker = speaker_presets::filtered;
};

}  // namespace host::sound
