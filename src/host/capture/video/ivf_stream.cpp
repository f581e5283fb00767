/*
 * Writes the IVF headers byte by byte, lowest byte first, so the result does not depend on the
 * machine's byte order. The file header goes out once, then a frame header before each frame.
 */
#include "host/capture/video/ivf_stream.h"

namespace host::capture {

namespace {

// Width 720, which is 0x2D0, goes out in two bytes as D0 02.
void put_le(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> ivf_file_header(const char* fourcc, int width, int height, uint32_t rate, uint32_t scale,
                                     uint32_t frames) {
    std::vector<uint8_t> out = {'D', 'K', 'I', 'F'};
    put_le(out, 0, 2);   // version
    put_le(out, 32, 2);  // header size
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(fourcc[i]));
    put_le(out, static_cast<uint64_t>(width), 2);
    put_le(out, static_cast<uint64_t>(height), 2);
    put_le(out, rate, 4);
    put_le(out, scale, 4);
    put_le(out, frames, 4);
    // Fills the header up to the 32 bytes it declares.
    put_le(out, 0, 4);
    return out;
}

void ivf_frame_header(uint32_t frame_bytes, uint64_t time, uint8_t (&out)[ivf_frame_header_bytes]) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(frame_bytes >> (8 * i));
    for (int i = 0; i < 8; ++i) out[4 + i] = static_cast<uint8_t>(time >> (8 * i));
}

}  // namespace host::capture
