/*
 * Finds ffmpeg, starts it with pipes on its standard streams and follows it to its end. After
 * start(), the caller feeds write_some() and drains read_messages() as the descriptors allow, then
 * calls close_input() and reap(). Both reap() and kill_now() store the wait status and set pid_ to
 * -1, which marks the child as gone for the other methods. succeeded(), ending() and
 * last_message() then explain the result from what was stored.
 */
#include "host/capture/video/encoder_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/capture/shown_text.h"
#include "host/capture/stop_signals.h"

extern char** environ;

namespace host::capture {

namespace {

// Enough for ffmpeg's last complaints; older text is dropped.
constexpr size_t kept_message_bytes = 16384;
// A larger pipe means fewer wake-ups per frame; the default works too.
constexpr int pipe_bytes = 1 << 20;

// Resetting to -1 makes a second close do nothing, so the destructor can follow close_input() or
// reap().
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

std::string find_ffmpeg() {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // <= rather than <, so that an empty last entry counts: "/a:" is searched as "/a" and then, at
    // start 3, as "", which stands for the current directory.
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

std::string handed_file(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The child is killed and reaped before the descriptors it is watched through go away.
EncoderProcess::~EncoderProcess() {
    kill_now();
    close_fd(input_);
    close_fd(input_reader_);
    close_fd(messages_);
    close_fd(process_);
}

bool EncoderProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<int>& handed, std::string& error) {
    auto fail = [&](const std::string& why) {
        error = "cannot start " + shown_text(program) + ": " + why;
        return false;
    };
    // Close-on-exec matters for each end. If the child kept its copy of the input's write end, it
    // would never see the end of its input after close_input(). The write end of exec_report
    // closes by itself when exec succeeds, which is how the parent learns of it.
    int input[2] = {-1, -1}, messages[2] = {-1, -1}, exec_report[2] = {-1, -1};
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(messages, O_CLOEXEC) != 0 || ::pipe2(exec_report, O_CLOEXEC) != 0) {
        int why = errno;
        for (int fd : {input[0], input[1], messages[0], messages[1], exec_report[0], exec_report[1]})
            if (fd >= 0) ::close(fd);
        return fail(std::strerror(why));
    }
    ::fcntl(input[1], F_SETPIPE_SZ, pipe_bytes);
    int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

    // Everything the child needs is made before the fork: after it, only
    // async-signal-safe calls.
    std::vector<char*> argv;
    // These point into the caller's strings, which need to last only until the fork: the child has
    // its own copy of the memory.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();

    pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The capture may have died before the line above took effect.
        if (::getppid() != parent) ::_exit(127);
        StopSignals::reset_for_child();
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(nothing >= 0 ? nothing : messages[1], STDOUT_FILENO);
        ::dup2(messages[1], STDERR_FILENO);
        // Clears close-on-exec in the child's copy only; the flag in the capture's own descriptor
        // stays as it was.
        for (int fd : handed) ::fcntl(fd, F_SETFD, 0);
        ::execve(program.c_str(), argv.data(), environ);
        int why = errno;
        ssize_t ignored = ::write(exec_report[1], &why, sizeof why);
        (void)ignored;
        ::_exit(127);
    }
    // Saved first, since the closes below may overwrite errno.
    int fork_error = errno;
    ::close(messages[1]);
    ::close(exec_report[1]);
    if (nothing >= 0) ::close(nothing);
    if (pid < 0) {
        for (int fd : {input[0], input[1], messages[0], exec_report[0]}) ::close(fd);
        return fail(std::strerror(fork_error));
    }
    // Set from this side too, so the group exists whichever runs first.
    ::setpgid(pid, pid);
    pid_ = pid;
    input_reader_ = input[0];
    input_ = input[1];
    messages_ = messages[0];
    int exec_error = 0;
    ssize_t got;
    // Waits until exec has succeeded or failed: 0 bytes means the pipe closed on exec, a whole int
    // is the errno of a failed one.
    while ((got = ::read(exec_report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    ::close(exec_report[0]);
    if (got == static_cast<ssize_t>(sizeof exec_error)) {
        kill_now();
        return fail(std::strerror(exec_error));
    }
    process_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (process_ < 0) {
        int why = errno;
        kill_now();
        return fail(std::string("cannot watch it: ") + std::strerror(why));
    }
    ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
    ::fcntl(messages_, F_SETFL, ::fcntl(messages_, F_GETFL) | O_NONBLOCK);
    return true;
}

// May take fewer bytes than offered, so the caller must keep the rest and offer it again once
// input_fd() is writable.
ssize_t EncoderProcess::write_some(const uint8_t* bytes, size_t count) {
    if (input_ < 0) return -1;
    for (;;) {
        ssize_t n = ::write(input_, bytes, count);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        return errno == EAGAIN ? 0 : -1;
    }
}

void EncoderProcess::close_input() { close_fd(input_); }

void EncoderProcess::read_messages() {
    if (messages_ < 0) return;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(messages_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // 0 means that every write end is closed, so no more can come. An error such as EAGAIN
            // only means nothing is waiting, and the pipe stays open.
            if (n == 0) close_fd(messages_);
            break;
        }
        said_.append(buffer, static_cast<size_t>(n));
        // Trimmed only past twice the limit, so the text is moved once per 16384 bytes or so, not
        // at each read.
        if (said_.size() > 2 * kept_message_bytes) said_.erase(0, said_.size() - kept_message_bytes);
    }
}

bool EncoderProcess::reap() {
    if (pid_ < 0) return true;
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    // Still running: nothing is changed, and the caller may ask again.
    if (got == 0) return false;
    status_ = status;
    pid_ = -1;
    // Counted before the read end is closed, since the unread bytes are lost with it.
    int unread = 0;
    if (input_reader_ >= 0 && ::ioctl(input_reader_, FIONREAD, &unread) == 0 && unread > 0)
        unread_ = static_cast<size_t>(unread);
    close_fd(input_reader_);
    // Whatever it wrote last is in the pipe still.
    read_messages();
    return true;
}

bool EncoderProcess::succeeded() const { return pid_ < 0 && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }

// Puts the wait status in words: exit status 1 gives "exit code 1", a kill gives "stopped by
// SIGKILL", and a signal without a name is given by its number.
std::string EncoderProcess::ending() const {
    if (WIFEXITED(status_)) return "exit code " + std::to_string(WEXITSTATUS(status_));
    if (WIFSIGNALED(status_)) {
        const char* name = sigabbrev_np(WTERMSIG(status_));
        return std::string("stopped by ") +
               (name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(WTERMSIG(status_)));
    }
    return "status " + std::to_string(status_);
}

std::string EncoderProcess::last_message() const {
    std::string last;
    size_t start = 0;
    // Runs one past the end so that a last line without a newline counts too. In "a\n  \n" the
    // second line has its first non-blank at its own end, so "a" stays the last.
    for (size_t i = 0; i <= said_.size(); ++i) {
        if (i < said_.size() && said_[i] != '\n' && said_[i] != '\r') continue;
        if (said_.find_first_not_of(" \t", start) < i) last = said_.substr(start, i - start);
        start = i + 1;
    }
    return last;
}

void EncoderProcess::undo_now() noexcept {
    // Its whole group, as kill_now does; no wait, since the capture exits next.
    if (pid_ > 0) ::kill(-pid_, SIGKILL);
}

// Waits without WNOHANG, which is short since SIGKILL cannot be caught, and leaves no zombie. A
// second call finds pid_ at -1 and returns, so a reused process number is never signalled.
void EncoderProcess::kill_now() {
    if (pid_ < 0) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = status;
    pid_ = -1;
    close_fd(input_reader_);
}

}  // namespace host::capture
