// A caller that breaks a promise of the sound path stops at the call that
// broke it, with the file, the function and the promise in words; what the
// path does tolerate (a change that comes late, a step long after its
// samples were read) it still takes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/sound/speaker_filter.h"
#include "host/sound/speaker_synth.h"
#include "host/sound/square_wave.h"
#include "host/sound/step_buffer.h"

namespace {

using host::sound::SpeakerFilter;
using host::sound::SpeakerResponse;
using host::sound::SpeakerSynth;
using host::sound::SquareWave;
using host::sound::StepBuffer;

struct BrokenPromise {
    const char* name;
    // Held as a callable, so that nothing is built or broken while the table of cases is set up;
    // the call happens inside the death test.
    std::function<void()> call;
    const char* message;  // what standard error says, as a regular expression
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BrokenPromise. It makes a parameter print as its name instead of as raw bytes.
void PrintTo(const BrokenPromise& c, std::ostream* os) { *os << c.name; }

class SoundPromise : public testing::TestWithParam<BrokenPromise> {};

// EXPECT_DEATH runs the call in a child process and needs it both to die and to write a matching
// message to standard error. The test process itself lives on, so the remaining cases still run.
TEST_P(SoundPromise, BrokenStopsAtTheCallWithThePromiseInWords) { EXPECT_DEATH(GetParam().call(), GetParam().message); }

// The line number is matched as [0-9]+, so edits that move the check don't break the test. The
// file, the function and the wording are fixed, and rewording a promise means changing it here as
// well.
const char* const out_of_order =
    "square_wave.cpp:[0-9]+: add: precondition broken: speaker changes arrive in clock order";
const char* const not_finite =
    "step_buffer.cpp:[0-9]+: add_step: precondition broken: a step changes the level by a finite amount";
const char* const out_of_reach =
    "step_buffer.cpp:[0-9]+: add_step: precondition broken: a step falls within reach of the samples still to come";
const char* const no_rate =
    "step_buffer.cpp:[0-9]+: StepBuffer: precondition broken: a step buffer's clock and sample rates are above zero";
// One message covers every condition on the filter. The cases that expect it show that the filter
// was refused, not which of the conditions refused it.
const char* const no_speaker =
    "speaker_filter.cpp:[0-9]+: SpeakerFilter: precondition broken: a speaker filter is built from a shaped response "
    "whose corners lie between 0 Hz and half the sample rate, the bass corner below the treble one, and whose "
    "qualities are above zero";

// The small speaker with one of its figures changed.
SpeakerResponse response_with(double SpeakerResponse::*figure, double value) {
    // Works on a copy, so the preset stays as it is and the other figures stay valid. With the
    // bass corner set to 6000, for example, the treble corner remains near 5500 Hz and the order
    // of the two is what breaks.
    SpeakerResponse response = host::sound::speaker_presets::filtered;
    response.*figure = value;
    return response;
}

INSTANTIATE_TEST_SUITE_P(
    Sound, SoundPromise,
    testing::Values(
        BrokenPromise{"change_before_the_last_added",
                      [] {
                          SquareWave wave(48000);
                          wave.add({2000, 1193, true});
                          // One clock before the change just added, the smallest step back there
                          // is.
                          wave.add({1999, 1193, false});
                      },
                      out_of_order},
        // The synthesizer passes its changes on, and its callers meet the same promise.
        BrokenPromise{"synth_change_before_the_last_added",
                      [] {
                          SpeakerSynth synth;
                          synth.add({5000, 2711, true});
                          synth.add({5000, 1193, true});
                          // The latest change added is at 5000, so 4999 goes back by one clock.
                          synth.add({4999, 1193, false});
                      },
                      out_of_order},
        BrokenPromise{"step_of_nan", [] { StepBuffer(vpc::clock_hz, 48000).add_step(1000, std::nan("")); }, not_finite},
        BrokenPromise{"step_of_infinity",
                      [] { StepBuffer(vpc::clock_hz, 48000).add_step(1000, -std::numeric_limits<double>::infinity()); },
                      not_finite},
        // The square wave's "no edge to come".
        BrokenPromise{"step_at_the_end_of_time", [] { StepBuffer(vpc::clock_hz, 48000).add_step(UINT64_MAX, 1); },
                      out_of_reach},
        BrokenPromise{"step_just_out_of_reach",
                      [] {
                          StepBuffer steps(48000, 48000);  // a clock a sample
                          std::vector<double> levels(100);
                          steps.read_samples(levels.data(), levels.size());
                          // After 100 samples are read, the next to come is sample 100, so this
                          // clock is the first one out of reach. One clock less is accepted, as
                          // the StepBuffer test below shows.
                          steps.add_step(100 + StepBuffer::reach, 1);
                      },
                      out_of_reach},
        BrokenPromise{"no_sample_rate", [] { StepBuffer(vpc::clock_hz, 0); }, no_rate},
        BrokenPromise{"no_clock_rate", [] { StepBuffer(0, 48000); }, no_rate},
        BrokenPromise{"synth_at_no_sample_rate",
                      [] {
                          // A filter at rate 0 breaks a promise too (filter_at_no_sample_rate),
                          // yet the step buffer's message is expected. The synthesizer therefore
                          // has to meet the step buffer's check before the filter's.
                          SpeakerSynth synth({0, host::sound::speaker_presets::filtered});
                      },
                      no_rate},
        // What a speaker filter is built from.
        BrokenPromise{"filter_of_the_bare_wave", [] { SpeakerFilter(host::sound::speaker_presets::raw, 48000); },
                      no_speaker},
        BrokenPromise{"treble_corner_at_half_the_rate",
                      [] { SpeakerFilter(response_with(&SpeakerResponse::treble_corner_hz, 24000), 48000); },
                      no_speaker},
        BrokenPromise{"bass_corner_above_the_treble",
                      [] { SpeakerFilter(response_with(&SpeakerResponse::bass_corner_hz, 6000), 48000); }, no_speaker},
        BrokenPromise{"bass_corner_at_0_hz",
                      [] { SpeakerFilter(response_with(&SpeakerResponse::bass_corner_hz, 0), 48000); }, no_speaker},
        BrokenPromise{"no_quality", [] { SpeakerFilter(response_with(&SpeakerResponse::treble_q, 0), 48000); },
                      no_speaker},
        BrokenPromise{"dc_blocker_at_0_hz",
                      [] { SpeakerFilter(response_with(&SpeakerResponse::dc_blocker_hz, 0), 48000); }, no_speaker},
        BrokenPromise{"filter_at_no_sample_rate", [] { SpeakerFilter(host::sound::speaker_presets::filtered, 0); },
                      no_speaker},
        // The synthesizer builds its filter from the speaker it is given.
        BrokenPromise{"synth_with_a_corner_past_half_the_rate",
                      [] {
                          // Half of 8000 Hz is 4000 Hz, which lies below the preset's treble
                          // corner of about 5500 Hz.
                          SpeakerSynth synth({8000, host::sound::speaker_presets::filtered});
                      },
                      no_speaker}),
    [](const testing::TestParamInfo<BrokenPromise>& info) { return std::string(info.param.name); });

// The accepted side of the two limits: a step far in the past, and the last clock within reach.
TEST(StepBuffer, TakesAStepLongAfterItsSamplesAndOneJustWithinReach) {
    StepBuffer steps(48000, 48000);  // a clock a sample
    std::vector<double> levels(10000);
    // Moves the buffer on, so that sample 10000 is the next to come.
    steps.read_samples(levels.data(), levels.size());
    steps.add_step(3, 1);  // its samples were read long ago
    // The far edge falls at index reach - 1 of the samples read next, one clock short of the
    // distance that stops the program.
    steps.add_step(levels.size() + StepBuffer::reach - 1, 1);
    // Long enough to end half_width samples after the far edge, where that step has fully risen.
    std::vector<double> rest(StepBuffer::reach + StepBuffer::half_width);
    steps.read_samples(rest.data(), rest.size());
    EXPECT_DOUBLE_EQ(rest.front(), 1) << "the late step is all in the first sample to come";
    // This index lies half_width samples before the far edge, so the far step has not begun to
    // show and the late step stands alone.
    EXPECT_DOUBLE_EQ(rest[StepBuffer::reach - 1 - StepBuffer::half_width], 1) << "just before the far step";
    // Both steps of 1 have added up by now. The small tolerance allows for rounding in the sum.
    EXPECT_NEAR(rest.back(), 2, 1e-9) << "after it";
}

}  // namespace
