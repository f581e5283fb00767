#include "host/capture/video/encoder_commands.h"

#include <initializer_list>

#include "host/capture/video/frames.h"
#include "host/capture/video/timeline.h"

namespace host::capture {

namespace {

// x264 splits its work by its thread count, and its output depends on that
// count; a fixed one keeps dl07.mp4 the same on every machine.
constexpr const char* x264_threads = "8";

std::vector<std::string> start() { return {"-hide_banner", "-nostdin", "-nostats", "-loglevel", "error", "-y"}; }

void add(std::vector<std::string>& to, std::initializer_list<const char*> arguments) {
    for (const char* a : arguments) to.emplace_back(a);
}

// The same bytes for the same input: no encoder version, no date.
void add_bitexact_output(std::vector<std::string>& a) {
    add(a, {"-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact"});
}

void add_frames_input(std::vector<std::string>& a) { add(a, {"-f", "ivf", "-i", "pipe:0"}); }

// Each frame at its own time: none repeated, none dropped.
void add_frame_times_kept(std::vector<std::string>& a) { add(a, {"-fps_mode", "passthrough"}); }

void add_sound_lasting(std::vector<std::string>& a, uint64_t samples) {
    add(a, {"-af"});
    a.push_back("apad=whole_len=" + std::to_string(samples));
}

}  // namespace

const FrameStream& master_stream() {
    static const FrameStream stream{"RGBA",
                                    master_width,
                                    master_height,
                                    static_cast<uint32_t>(dots_per_second),
                                    static_cast<uint32_t>(dots_per_frame),
                                    static_cast<size_t>(master_width) * master_height * 4};
    return stream;
}

const FrameStream& shared_stream() {
    static const FrameStream stream{"I420",
                                    shared_width,
                                    shared_height,
                                    static_cast<uint32_t>(shared_fps),
                                    1,
                                    static_cast<size_t>(shared_width) * shared_height * 3 / 2};
    return stream;
}

std::string ffmpeg_file(const std::string& path) { return "file:" + path; }

std::vector<std::string> master_arguments(const std::string& wav, const std::string& out, host::AspectChoice aspect,
                                          uint64_t sound_samples) {
    std::vector<std::string> a = start();
    add_frames_input(a);
    add(a, {"-f", "wav", "-i"});
    a.push_back(ffmpeg_file(wav));
    add(a, {"-map", "0:v", "-map", "1:a"});
    add_bitexact_output(a);
    add_frame_times_kept(a);
    add_sound_lasting(a, sound_samples);
    // Matroska's display size and FFV1's own sample aspect both carry it:
    // 720 x 400 shown at 4:3, or as square pixels.
    add(a, {"-aspect"});
    a.push_back(aspect == host::AspectChoice::four_by_three
                    ? std::string("4:3")
                    : std::to_string(master_width) + ":" + std::to_string(master_height));
    add(a, {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "16", "-slicecrc", "1", "-pix_fmt", "bgr0", "-c:a",
            "flac", "-f", "matroska"});
    a.push_back(ffmpeg_file(out));
    return a;
}

std::vector<std::string> shared_picture_arguments(const std::string& out) {
    std::vector<std::string> a = start();
    add_frames_input(a);
    add(a, {"-map", "0:v"});
    add_bitexact_output(a);
    add_frame_times_kept(a);
    // A still is coded once, never refined by frames that repeat it, so the
    // rate factor is lower than a stream of repeated frames needs: at 10 the
    // title, on screen for twelve seconds, comes out at 60 dB PSNR, where a
    // frame per slot at 16 gave it 49 to 57 dB. Most frames are steps of a
    // fade between two still screens: a fixed pattern of B-frames and no
    // macroblock tree (which spends its look-ahead on motion this video does
    // not have) code them as well as the adaptive choices, in two thirds of
    // the time. The frames come as BT.709 TV range; the tags say so to every
    // player.
    add(a, {"-c:v",         "libx264",      "-threads",
            x264_threads,   "-preset",      "medium",
            "-crf",         "10",           "-tune",
            "animation",    "-x264-params", "mbtree=0:b-adapt=0",
            "-colorspace",  "bt709",        "-color_primaries",
            "bt709",        "-color_trc",   "bt709",
            "-color_range", "tv",           "-aspect",
            "4:3",          "-f",           "mp4"});
    a.push_back(ffmpeg_file(out));
    return a;
}

std::vector<std::string> shared_sound_arguments(const std::string& wav, const std::string& out,
                                                uint64_t sound_samples) {
    std::vector<std::string> a = start();
    add(a, {"-f", "wav", "-i"});
    a.push_back(ffmpeg_file(wav));
    add(a, {"-map", "0:a"});
    add_bitexact_output(a);
    add_sound_lasting(a, sound_samples);
    add(a, {"-c:a", "aac", "-b:a", "192k", "-f", "mp4"});
    a.push_back(ffmpeg_file(out));
    return a;
}

std::vector<std::string> shared_joining_arguments(const std::string& picture, const std::string& sound,
                                                  const std::string& out) {
    std::vector<std::string> a = start();
    add(a, {"-f", "mp4", "-i"});
    a.push_back(ffmpeg_file(picture));
    add(a, {"-f", "mp4", "-i"});
    a.push_back(ffmpeg_file(sound));
    add(a, {"-map", "0:v", "-map", "1:a", "-c", "copy"});
    add_bitexact_output(a);
    add(a, {"-movflags", "+faststart", "-f", "mp4"});
    a.push_back(ffmpeg_file(out));
    return a;
}

}  // namespace host::capture
