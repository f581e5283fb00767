// What a speaker makes of the square wave it is driven with, as one
// description that the synthesizer builds its filter from: a small PC
// speaker's cone gives little bass, its mass and the case roll the treble
// off, and a DC blocker keeps the output centred. Every front end hands the
// synthesizer one of these, read from its settings (host/settings.h).
#pragma once

namespace host::sound {

struct SpeakerResponse {
    // False: the bare square wave, as the timer's output gives it; the
    // figures below then play no part.
    bool shaped;
    // The bass roll-off: a second-order high pass, 3 dB down at its corner.
    double bass_corner_hz;
    double bass_q;
    // The treble roll-off: a second-order low pass, 3 dB down at its corner.
    double treble_corner_hz;
    double treble_q;
    // A first-order high pass far below the bass corner.
    double dc_blocker_hz;

    constexpr bool operator==(const SpeakerResponse&) const = default;
};

// The two speakers a setting names (DL07_SPEAKER=filtered|raw).
namespace speaker_presets {

// A small speaker in a PC case: little below 120 Hz, and the top rolling
// off gently from 5.5 kHz, a touch softer than a Butterworth's knee.
inline constexpr SpeakerResponse filtered{true, 120, 0.707, 5500, 0.6, 10};
inline constexpr SpeakerResponse raw{false, 0, 0, 0, 0, 0};

}  // namespace speaker_presets

}  // namespace host::sound
