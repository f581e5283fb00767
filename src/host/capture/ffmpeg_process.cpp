/*
 * Runs ffmpeg as a child process that reads raw frames from a pipe and logs its messages to a
 * file. send() puts frames into a bounded queue and a thread running feed() writes them to the
 * pipe; the two share queue_, input_ended_ and broken_ under mutex_, with changed_ signalling both
 * ways. After start() and the sends, finish() or abort() ends the thread, closes the pipe and
 * reaps the child. Nothing resets input_ended_ or broken_, so an object serves one ffmpeg.
 */
#include "host/capture/ffmpeg_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern char** environ;

namespace capture {

namespace {

std::string last_line_of(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
    return last;
}

}  // namespace

std::string find_ffmpeg() {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets an empty last entry count. An empty entry means the current folder, so "/bin:"
    // tries /bin/ffmpeg and then ./ffmpeg.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/ffmpeg";
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

namespace {
// Enough to keep an encoder busy while the run renders the next frames.
constexpr size_t queued_frames = 24;
constexpr int pipe_bytes = 1 << 20;
}  // namespace

FfmpegProcess::~FfmpegProcess() { abort(); }

bool FfmpegProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& log_path, std::string& error) {
    log_path_ = log_path;
    int pipe_ends[2];
    // Close-on-exec keeps both ends out of other children: a second encoder that inherited this
    // write end would hold the pipe open, and this ffmpeg would not see its input end. The copies
    // that dup2 makes for the child lose the flag.
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        return false;
    }
    // A larger pipe means fewer wake-ups per frame; the default works too.
    ::fcntl(pipe_ends[1], F_SETPIPE_SZ, pipe_bytes);
    int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (log < 0 || nothing < 0) {
        error = "cannot start ffmpeg: cannot write its log " + log_path + ": " + std::strerror(errno);
        for (int fd : {pipe_ends[0], pipe_ends[1], log, nothing})
            if (fd >= 0) ::close(fd);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, nothing, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, log, STDERR_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's own read end has to be closed next. Left open, it would count as a reader, and
    // a write to a dead ffmpeg's full pipe would block instead of failing.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[0]);
    ::close(log);
    ::close(nothing);
    if (failed != 0) {
        // posix_spawn may leave anything in pid_ when it fails, and abort() would signal whatever
        // process that named.
        pid_ = -1;
        ::close(pipe_ends[1]);
        error = "cannot start " + program + ": " + std::strerror(failed);
        return false;
    }
    input_ = pipe_ends[1];
    feeder_ = std::thread([this] { feed(); });
    return true;
}

void FfmpegProcess::feed() {
    for (;;) {
        FrameBytes frame;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || input_ended_ || broken_; });
            // Frames still queued when the input ends are written out first; only broken_ drops
            // them.
            if (queue_.empty() || broken_) return;
            frame = std::move(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all();
        size_t done = 0;
        while (done < frame->size()) {
            // The lock is not held here, so send() can go on queueing while the pipe is full. A
            // write cut short by a signal carries on from done.
            ssize_t n = ::write(input_, frame->data() + done, frame->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                broken_ = true;
                queue_.clear();
                changed_.notify_all();
                return;
            }
            done += static_cast<size_t>(n);
        }
    }
}

bool FfmpegProcess::send(FrameBytes frame) {
    std::unique_lock<std::mutex> lock(mutex_);
    // With 24 frames waiting, the next send() sleeps until feed() takes one, which bounds the
    // memory when ffmpeg is slower than the run.
    changed_.wait(lock, [this] { return queue_.size() < queued_frames || broken_; });
    if (broken_ || !feeder_.joinable()) return false;
    queue_.push_back(std::move(frame));
    changed_.notify_all();
    return true;
}

void FfmpegProcess::stop_feeding() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        input_ended_ = true;
    }
    changed_.notify_all();
    // The join comes before the close, as the feeder may still be writing to input_. The close is
    // what tells ffmpeg that the stream is complete, so finish() has to do this before it waits.
    if (feeder_.joinable()) feeder_.join();
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

bool FfmpegProcess::finish(std::string& error) {
    stop_feeding();
    if (pid_ < 0) {
        error = "ffmpeg was not running";
        return false;
    }
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the number may be given to another process; -1 keeps the destructor's abort()
    // from signalling that one.
    pid_ = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    std::string said = last_line_of(log_path_);
    if (WIFEXITED(status))
        error = "ffmpeg failed (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
    else
        error = "ffmpeg was stopped by signal " + std::to_string(WTERMSIG(status));
    if (!said.empty()) error += ": " + said;
    return false;
}

void FfmpegProcess::abort() {
    // ffmpeg goes first, so a feeder blocked on the full pipe wakes up.
    if (pid_ >= 0) ::kill(pid_, SIGTERM);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        broken_ = true;
        queue_.clear();
    }
    stop_feeding();
    if (pid_ < 0) return;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

}  // namespace capture
