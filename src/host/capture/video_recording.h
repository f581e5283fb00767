// The two videos of a capture, made in a second run of the same options (the
// virtual PC repeats a run exactly) with ffmpeg fed frame by frame, beside
// the finished WAV:
//   dl07.mkv  every retrace at the VGA's 70.086 Hz, lossless FFV1 + FLAC;
//   dl07.mp4  60 fps 1440x1080 H.264 + AAC for sharing.
#pragma once
#include <signal.h>
#include <stdint.h>

#include <string>

#include "host/capture/capture_options.h"
#include "host/capture/output_files.h"
#include "host/capture/progress_bar.h"
#include "host/capture/recorded_run.h"

namespace capture {

struct VideoJob {
    std::string ffmpeg;    // the program to run
    std::string wav_path;  // the sound, already written
    const volatile sig_atomic_t* stop_requested = nullptr;
};

// False with a one-line reason when a video could not be made.
bool record_videos(const CaptureOptions& options, const RecordedRun& first_run, const VideoJob& job,
                   OutputFiles& files, ProgressBar& progress, std::string& error);

}  // namespace capture
