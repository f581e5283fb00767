// The two videos of a capture, made from the run already recorded, beside
// the finished WAV, by two ffmpegs at once. One wait serves both: it writes
// each the frames it can take, keeps their messages, watches them end, and
// gives up on a stop signal or on an encoder that neither takes input nor
// finishes for the timeout.
#pragma once
#include <string>

#include "host/capture/output_files.h"
#include "host/capture/progress_bar.h"
#include "host/capture/recorded_run.h"
#include "host/capture/stop_signals.h"
#include "host/settings.h"

namespace host::capture {

struct VideoJob {
    std::string ffmpeg;  // the program to run
    int wav_fd = -1;     // the sound, already written
    int sample_rate = 48000;
    host::AspectChoice aspect = host::AspectChoice::four_by_three;
    int timeout_seconds = 30;
    StopSignals* stop = nullptr;
};

// False with a one-line reason when a video could not be made, or when a
// stop signal came (job.stop then tells which).
bool record_videos(const RecordedRun& run, const VideoJob& job, OutputFiles& files, ProgressBar& progress,
                   std::string& error);

}  // namespace host::capture
