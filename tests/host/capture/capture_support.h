// Running dl07-capture as a user would, and reading back what it wrote.
#pragma once
#include <stdint.h>
#include <sys/types.h>

#include <time.h>

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tests::capture {

struct Outcome {
    int exit_code = -1;  // 128 + N when a signal ended it
    bool timed_out = false;
    std::string out, err;
};

struct RunSettings {
    // NAME=value entries added to the test's own environment (PATH may be
    // replaced that way).
    std::vector<std::string> environment;
    std::string working_dir;          // empty: the test's own
    std::vector<std::string> prefix;  // a program the capture is run under, e.g. taskset -c 0
    // Past this it is killed, and timed_out set: a hang fails the test, not the suite.
    std::chrono::seconds timeout{240};
};

Outcome run_capture(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
Outcome run_capture(const std::vector<std::string>& arguments, const RunSettings& settings);
// Any program, run the same way.
Outcome run_program(const std::string& program, const std::vector<std::string>& arguments, const RunSettings& settings);

// Debian's ffmpeg, and the environment under which a capture finds it
// rather than a stand-in a test puts first on its PATH.
inline const char* const debian_ffmpeg = "/usr/bin/ffmpeg";
inline const std::vector<std::string> real_ffmpeg = {"PATH=/usr/bin:/bin"};

// What a tool (ffmpeg, ffprobe) prints on standard output, run with a time
// limit; empty when it fails.
std::string tool_output(const std::string& program, const std::vector<std::string>& arguments);

// Debian's ffmpeg decodes the whole of `video` without a word of complaint
// (ffmpeg -v error -i VIDEO -f null -); `said` is what it said otherwise.
bool decodes_cleanly(const std::string& video, std::string& said);

// A program started in the background, for tests that signal it while it runs.
class RunningCapture {
public:
    RunningCapture(const std::vector<std::string>& arguments, const RunSettings& settings, const std::string& err_path);
    ~RunningCapture();
    pid_t pid() const { return pid_; }
    // Waits up to `limit` for it to end; false when it did not.
    bool wait(std::chrono::milliseconds limit, int& exit_code);
    // Waits up to `limit` for it to stop itself (SIGSTOP, as
    // DL07_CAPTURE_PAUSE_AT_STEP makes it) or to end. Its encoders are
    // stopped with it, so that nothing in its folder moves while it is
    // paused: they would otherwise go on writing what it already gave them.
    enum class State { paused, ended, running };
    State wait_paused_or_ended(std::chrono::milliseconds limit, int& exit_code);
    // Lets a paused capture and its encoders go on.
    void resume();

private:
    pid_t pid_ = -1;
    std::vector<pid_t> stopped_children_;
};

// Waits up to `limit` for `condition`, checking it often; its last value.
template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds limit);

// A fresh folder, removed with everything in it when this goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A folder entry by entry, dot files included: a file's bytes ("file "
// first), a link's target ("link " first), or "folder".
using FolderContents = std::map<std::string, std::string>;
FolderContents contents_of(const std::string& dir);
// The same, each entry with its inode and change times too: equal only if
// nothing in the folder was written, made, renamed or removed.
FolderContents state_of(const std::string& dir);
// Copies of the files of `contents` into `dir`.
void lay_out(const std::string& dir, const FolderContents& contents);

// Names in a folder, dot files included.
std::vector<std::string> names_in(const std::string& dir);
// Whether the folder holds a file that the capture is writing as `name`
// under a temporary name (".NAME.XXXXXX.partial").
bool holds_temporary_of(const std::string& dir, const std::string& name);
std::vector<uint8_t> read_bytes(const std::string& path);
std::string read_text(const std::string& path);
bool exists(const std::string& path);
void write_file(const std::string& path, const std::string& text);
void write_script(const std::string& path, const std::string& text);
// Whether a process of that id is there and not a zombie.
bool process_alive(pid_t pid);
// The process ids a stand-in program noted in a file, one a line.
std::vector<pid_t> pids_in(const std::string& path);

// A PNG read with libpng: 0x00RRGGBB pixels, and the pixel shape its pHYs
// chunk gives (0 when it has none); empty with `error` set when libpng refuses it.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t per_unit_x = 0, per_unit_y = 0;
    int unit = -1;
    uint32_t at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};
Image decode_png(const std::vector<uint8_t>& bytes, std::string& error);

struct Sound {
    int sample_rate = 0, channels = 0, bits = 0;
    std::vector<double> samples;  // -1..1
};
Sound decode_wav(const std::vector<uint8_t>& bytes, std::string& error);

template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return condition();
        struct timespec pause = {0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return true;
}

}  // namespace tests::capture
