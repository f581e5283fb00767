// One ffmpeg encoding a video from raw frames written into its standard
// input. A thread of its own feeds the pipe, so two encoders and the run that
// renders their frames all work at once. ffmpeg's messages go to a log file,
// so that a failure can be told in one line.
#pragma once
#include <stdint.h>
#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace capture {

// The ffmpeg that PATH names, or empty when there is none.
std::string find_ffmpeg();

// A frame may be queued many times over (a still screen), without copies.
using FrameBytes = std::shared_ptr<const std::vector<uint8_t>>;

class FfmpegProcess {
public:
    ~FfmpegProcess();
    // `arguments` excludes the program name.
    bool start(const std::string& program, const std::vector<std::string>& arguments, const std::string& log_path,
               std::string& error);
    // Queues a frame, waiting while the queue is full. False once ffmpeg has
    // stopped reading (it failed); finish() tells why.
    bool send(FrameBytes frame);
    // Ends the input and waits for ffmpeg; false with a one-line reason when it failed.
    bool finish(std::string& error);
    // Stops it at once, without waiting for a finished file.
    void abort();

private:
    void feed();
    void stop_feeding();

    pid_t pid_ = -1;
    int input_ = -1;
    std::string log_path_;
    std::thread feeder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<FrameBytes> queue_;
    bool input_ended_ = false;
    bool broken_ = false;
};

}  // namespace capture
