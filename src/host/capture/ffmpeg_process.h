// One ffmpeg encoding a video from raw RGB frames written into its standard
// input. Its messages go to a log file, so that a failure can be told in one
// line.
#pragma once
#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace capture {

// The ffmpeg that PATH names, or empty when there is none.
std::string find_ffmpeg();

class FfmpegProcess {
public:
    ~FfmpegProcess();
    // `arguments` excludes the program name.
    bool start(const std::string& program, const std::vector<std::string>& arguments, const std::string& log_path,
               std::string& error);
    // False once ffmpeg has stopped reading (it failed); finish() tells why.
    bool write(const uint8_t* bytes, size_t length);
    // Ends the input and waits for ffmpeg; false with a one-line reason when it failed.
    bool finish(std::string& error);
    // Stops it at once, without waiting for a finished file.
    void abort();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::string log_path_;
};

}  // namespace capture
