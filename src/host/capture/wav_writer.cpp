/*
 * Builds a whole WAV file in memory: a 44-byte header whose sizes follow from the sample count,
 * then the samples. The put helpers only append, low byte first, so the order of the calls is the
 * layout of the file.
 */
#include "host/capture/wav_writer.h"

#include <algorithm>
#include <cmath>

namespace host::capture {

namespace {

void put_u16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}
void put_tag(std::vector<uint8_t>& out, const char tag[4]) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> encode_wav(const std::vector<float>& samples, int sample_rate) {
    constexpr uint32_t channels = 1, bytes_per_sample = 2, pcm = 1;
    const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * bytes_per_sample);
    std::vector<uint8_t> out;
    out.reserve(44 + data_bytes);
    put_tag(out, "RIFF");
    // This size leaves out the tag and itself, 8 of the 44 header bytes: 100 samples give 36 + 200
    // = 236.
    put_u32(out, 36 + data_bytes);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_u32(out, 16);
    put_u16(out, pcm);
    put_u16(out, channels);
    put_u32(out, static_cast<uint32_t>(sample_rate));
    put_u32(out, static_cast<uint32_t>(sample_rate) * channels * bytes_per_sample);
    put_u16(out, channels * bytes_per_sample);
    put_u16(out, bytes_per_sample * 8);
    put_tag(out, "data");
    put_u32(out, data_bytes);
    for (float sample : samples) {
        // Clamping comes first so that a loud sample cannot wrap in the 16-bit cast: 1.5 gives
        // 32767, and -1.0 gives -32767.
        long value = std::lround(std::clamp(static_cast<double>(sample), -1.0, 1.0) * 32767.0);
        put_u16(out, static_cast<uint16_t>(static_cast<int16_t>(value)));
    }
    return out;
}

}  // namespace host::capture
