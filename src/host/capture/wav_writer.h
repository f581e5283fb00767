// The sound of a run as a WAV file: 16-bit mono PCM.
#pragma once
#include <stdint.h>

#include <vector>

namespace host::capture {

// Samples in -1..1 become 16-bit values rounded to nearest.
std::vector<uint8_t> encode_wav(const std::vector<float>& samples, int sample_rate);

}  // namespace host::capture
