// The notes heard in a recording of the bare square wave (DL07_SPEAKER=raw,
// 48 kHz): where each starts and ends, to a fraction of a sample, and its
// pitch. Shared by the capture's WAV test and the web page's sound test.
#pragma once
#include <stddef.h>

#include <vector>

namespace tests::capture {

constexpr int heard_sample_rate = 48000;

struct HeardNote {
    double start, end;  // in samples, where the edge crosses half level
    double tone_hz;
};

// Rising zero crossings, interpolated, from the second to the last.
double measured_tone(const std::vector<double>& samples, size_t from, size_t to);

std::vector<HeardNote> notes_in(const std::vector<double>& samples);

}  // namespace tests::capture
