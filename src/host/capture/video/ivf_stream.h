// The stream of raw frames ffmpeg reads from the pipe: IVF, the smallest
// container ffmpeg takes that stamps every frame with its time (a 32-byte
// file header, 12 bytes before each frame). Its four-character code names
// the raw layout: "RGBA" or "I420" (planar YUV 4:2:0).
#pragma once
#include <stdint.h>

#include <vector>

namespace host::capture {

// Frame times count units of `scale` / `rate` seconds.
std::vector<uint8_t> ivf_file_header(const char* fourcc, int width, int height, uint32_t rate, uint32_t scale,
                                     uint32_t frames);
constexpr int ivf_frame_header_bytes = 12;
void ivf_frame_header(uint32_t frame_bytes, uint64_t time, uint8_t (&out)[ivf_frame_header_bytes]);

}  // namespace host::capture
