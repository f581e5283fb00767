// The ffmpeg command lines of the two videos and the frame streams they read.
//   dl07.mkv  lossless master, FFV1 + FLAC, every retrace at 70.086 Hz: one
//             ffmpeg, the frames on its standard input, the WAV beside them.
//   dl07.mp4  for sharing, 1440x1080 4:3 H.264 + AAC on a 60 fps grid: the
//             picture and the sound are encoded by two ffmpegs at once (one
//             process encodes its streams one after the other), then put
//             together without encoding again.
// The frames come as IVF, and ffmpeg keeps each one's own time.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "host/settings.h"

namespace host::capture {

struct FrameStream {
    const char* fourcc;
    int width, height;
    uint32_t rate, scale;  // a time unit is scale / rate seconds
    size_t frame_bytes;
};
const FrameStream& master_stream();
const FrameStream& shared_stream();

// A path as ffmpeg must get it to read it as nothing but a file name: not an
// option however it starts, not a protocol however it is spelled.
std::string ffmpeg_file(const std::string& path);

// Each excludes the program name; the names are paths. The sound is made
// `sound_samples` long, with silence after the WAV's end, so that it lasts
// as long as the picture. The master's pixels have the shape `aspect` asks
// for, as the stills do; the shared copy is drawn at 4:3 in square pixels.
std::vector<std::string> master_arguments(const std::string& wav, const std::string& out, host::AspectChoice aspect,
                                          uint64_t sound_samples);
std::vector<std::string> shared_picture_arguments(const std::string& out);
std::vector<std::string> shared_sound_arguments(const std::string& wav, const std::string& out, uint64_t sound_samples);
std::vector<std::string> shared_joining_arguments(const std::string& picture, const std::string& sound,
                                                  const std::string& out);

}  // namespace host::capture
