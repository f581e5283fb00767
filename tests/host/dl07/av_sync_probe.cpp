// Benchmark tool, not a test: how far apart a live run's sound, as a sound
// server plays it, and its picture, as the screen shows it, reach the
// viewer. Two moments are timed on one clock: the title's logo appearing
// against the tune's first note, and the credits' first glow against the
// tune's last note ending. The same two pairs on the virtual PC tell how far
// apart they are meant to be; what is left over is the lag of the sound.
//
//   dl07_av_sync_probe window MONITOR -- COMMAND...
//   dl07_av_sync_probe terminal MONITOR TMUX_SOCKET SESSION -- COMMAND...
//   dl07_av_sync_probe --timed STATUS_FILE -- COMMAND...
//
// MONITOR is the PulseAudio source that hears the sink dl07 plays into (a
// null sink's monitor); the run's speaker must be raw (DL07_SPEAKER=raw) so
// that its notes have sharp edges. In window mode COMMAND is dl07 on the X
// display of the environment; the window is read a strip at a time. In
// terminal mode COMMAND runs in a new window of the tmux session, whose
// output the probe follows in tmux's control mode. Prints one line:
//   "sound after picture: title +92.1 ms, credits +91.4 ms; CPU 0.95 %"
// --timed runs COMMAND and writes "EXIT WALL USER SYSTEM" (seconds) to
// STATUS_FILE when it ends: the terminal mode's run is timed so.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/capture/recorded_run.h"
#include "host/picture/frame_render.h"
#include "host/sound/speaker_synth.h"

namespace {

constexpr int rate = 48000;
// The picture row read across: inside the logo's row 9 on the title screen
// (picture row 152 of 400) and inside the first credit line (row 76 of 200).
constexpr double strip_at = 0.38;
constexpr double longest_run_seconds = 60;

double monotonic_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

[[noreturn]] void fail(const std::string& why) {
    std::printf("failed: %s\n", why.c_str());
    std::exit(1);
}

// --- what a pixel and a sound must show ------------------------------------

bool lit(uint32_t rgb) { return (rgb & 0xFFFFFF) != 0; }
bool glowing_red(uint32_t rgb) { return (rgb >> 16 & 0xFF) != 0 && (rgb & 0xFFFF) == 0; }

// Where the tune starts and ends in a recording: the first and last sample
// at half the loudest level or more (the edges of the bare square wave cross
// half level where the timer put them).
struct Heard {
    double first = -1, last = -1;  // sample indexes
};
Heard tune_in(const std::vector<float>& samples) {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    Heard heard;
    if (peak < 0.01f) return heard;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) < peak / 2) continue;
        if (heard.first < 0) heard.first = static_cast<double>(i);
        heard.last = static_cast<double>(i);
    }
    return heard;
}

// --- the run as the virtual PC makes it ---------------------------------------

struct Moments {
    double title = -1, tune_start = -1, credits = -1, tune_end = -1;  // seconds
};

Moments meant_moments() {
    host::capture::CaptureOptions options;
    options.settings.speaker = host::sound::speaker_presets::raw;
    host::capture::RecordedRun run;
    std::string error;
    if (!host::capture::record_run(options, true, run, error)) fail(error);
    Moments m;
    host::picture::RgbPicture picture;
    for (const host::capture::ShownScreen& shown : run.screens) {
        host::picture::render_picture(shown.screen, picture);
        int row = static_cast<int>(strip_at * picture.height);
        bool any_lit = false, any_red = false;
        for (int x = 0; x < picture.width; ++x) {
            any_lit |= lit(picture.at(x, row));
            any_red |= glowing_red(picture.at(x, row));
        }
        double at = static_cast<double>(vpc::retrace_clock(shown.retrace)) / vpc::clock_hz;
        if (m.title < 0 && shown.screen.text_mode && any_lit) m.title = at;
        if (m.credits < 0 && !shown.screen.text_mode && any_red) m.credits = at;
    }
    host::sound::SynthOptions raw;
    raw.speaker = host::sound::speaker_presets::raw;
    Heard heard = tune_in(host::sound::render_speaker_timeline(run.speaker, run.end_clock, raw));
    m.tune_start = heard.first / rate;
    m.tune_end = heard.last / rate;
    if (m.title < 0 || m.credits < 0 || heard.first < 0)
        fail("the run on the virtual PC lacks the title, the credits or the tune");
    return m;
}

// --- the sound as the server plays it --------------------------------------

// Records the monitor on a thread of its own, each block stamped with when
// its first sample was played: read time less the latency the server reports.
class Recorder {
public:
    explicit Recorder(const char* monitor) {
        pa_sample_spec sample_format{PA_SAMPLE_FLOAT32LE, rate, 1};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        // The latency a desktop's sink commonly runs at: the monitor's
        // wish sets the sink's.
        attr.fragsize = rate / 100 * sizeof(float);
        int error = 0;
        stream_ = pa_simple_new(nullptr, "dl07 A/V probe", PA_STREAM_RECORD, monitor, "monitor", &sample_format,
                                nullptr, &attr, &error);
        if (stream_ == nullptr) fail(std::string("cannot record ") + monitor + ": " + pa_strerror(error));
        thread_ = std::thread([this] { record(); });
    }
    ~Recorder() { stop(); }
    void stop() {
        if (!thread_.joinable()) return;
        stop_ = true;
        thread_.join();
        pa_simple_free(stream_);
    }
    const std::vector<float>& samples() const { return samples_; }
    // When sample `index` was played, on the probe's clock. The server
    // hands the monitor its sink's blocks whole, and the latency it reports
    // with each read stands for the block, not the sample: the samples are
    // timed by the median of the stamps within a second either side, as
    // the sink plays at a steady rate.
    double played_at(double index) const {
        std::vector<double> offsets;
        for (const Stamp& s : stamps_)
            if (std::fabs(static_cast<double>(s.first_sample) - index) <= rate)
                offsets.push_back(s.at - static_cast<double>(s.first_sample) / rate);
        if (offsets.empty()) return -1;
        std::nth_element(offsets.begin(), offsets.begin() + static_cast<long>(offsets.size() / 2), offsets.end());
        return offsets[offsets.size() / 2] + index / rate;
    }

private:
    static constexpr size_t block = 96;  // 2 ms
    struct Stamp {
        size_t first_sample;
        double at;
    };
    void record() {
        float buffer[block];
        int error = 0;
        while (!stop_) {
            if (pa_simple_read(stream_, buffer, sizeof buffer, &error) < 0) return;
            double now = monotonic_seconds();
            pa_usec_t latency = pa_simple_get_latency(stream_, &error);
            // The latency is that of the next sample to read: this block ends there.
            stamps_.push_back({samples_.size(),
                               now - static_cast<double>(latency) * 1e-6 - static_cast<double>(block) / rate});
            samples_.insert(samples_.end(), buffer, buffer + block);
        }
    }
    pa_simple* stream_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::vector<float> samples_;
    std::vector<Stamp> stamps_;
};

// --- running the program -------------------------------------------------------

struct Timed {
    int exit_code = -1;
    double wall = 0, user = 0, system = 0;
};

// `quiet`: standard output on /dev/null, which dl07 counts as the console,
// so that its texts go on the screen as well.
pid_t start(char** command, bool quiet) {
    pid_t child = fork();
    if (child < 0) fail("fork failed");
    if (child == 0) {
        int null = quiet ? open("/dev/null", O_WRONLY) : -1;
        if (null >= 0) dup2(null, STDOUT_FILENO);
        execvp(command[0], command);
        std::_Exit(127);
    }
    return child;
}

// The child's end, if it has ended; its CPU time from the kernel.
std::optional<Timed> ended(pid_t child, double started, bool block) {
    int status = 0;
    rusage usage{};
    pid_t got = wait4(child, &status, block ? 0 : WNOHANG, &usage);
    if (got != child) return std::nullopt;
    Timed t;
    t.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    t.wall = monotonic_seconds() - started;
    t.user = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) * 1e-6;
    t.system = static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
    return t;
}

int run_timed(const char* status_file, char** command) {
    double started = monotonic_seconds();
    pid_t child = start(command, false);
    Timed t = *ended(child, started, true);
    std::string temporary = std::string(status_file) + ".part";
    FILE* out = std::fopen(temporary.c_str(), "w");
    if (out == nullptr) return 1;
    std::fprintf(out, "%d %.3f %.3f %.3f\n", t.exit_code, t.wall, t.user, t.system);
    std::fclose(out);
    return std::rename(temporary.c_str(), status_file) == 0 ? 0 : 1;
}

// --- the picture as the screen shows it ------------------------------------------

struct Seen {
    double title = -1, credits = -1;
    bool complete() const { return title >= 0 && credits >= 0; }
};

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

Window find_window(Display* display, Window parent, const char* name) {
    Window root_return, parent_return, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root_return, &parent_return, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* title = nullptr;
        if (XFetchName(display, children[i], &title) != 0 && title != nullptr) {
            if (std::strcmp(title, name) == 0) found = children[i];
            XFree(title);
        }
        if (found == 0) found = find_window(display, children[i], name);
    }
    if (children != nullptr) XFree(children);
    return found;
}

Seen watch_window(pid_t child, double started, Timed& timed) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) fail("cannot open the X display");
    XSetErrorHandler(ignore_x_errors);
    Window window = 0;
    Seen seen;
    for (;;) {
        if (std::optional<Timed> t = ended(child, started, false)) {
            timed = *t;
            break;
        }
        if (monotonic_seconds() - started > longest_run_seconds) {
            kill(child, SIGTERM);
            fail("the run did not end in time");
        }
        if (window == 0) window = find_window(display, DefaultRootWindow(display), "Dusk Lantern 07");
        if (window != 0 && !seen.complete()) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.width > 0) {
                int row = static_cast<int>(strip_at * attributes.height);
                XImage* strip = XGetImage(display, window, 0, row, static_cast<unsigned>(attributes.width), 1,
                                          AllPlanes, ZPixmap);
                double now = monotonic_seconds();
                if (strip != nullptr) {
                    bool any_lit = false, any_red = false;
                    for (int x = 0; x < attributes.width; ++x) {
                        uint32_t pixel = static_cast<uint32_t>(XGetPixel(strip, x, 0));
                        any_lit |= lit(pixel);
                        any_red |= glowing_red(pixel);
                    }
                    XDestroyImage(strip);
                    if (seen.title < 0 && any_lit) seen.title = now;
                    if (seen.title >= 0 && seen.credits < 0 && any_red) seen.credits = now;
                }
            }
        }
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    XCloseDisplay(display);
    return seen;
}

// tmux's control mode writes a pane's output as "%output %PANE DATA", with
// bytes below space and the backslash as three octal digits.
std::string unescaped(const std::string& data) {
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\\' && i + 3 < data.size()) {
            out += static_cast<char>(std::strtol(data.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += data[i];
        }
    }
    return out;
}

// A truecolor foreground of pure red, as the credits' glow is drawn.
bool has_red_foreground(const std::string& bytes) {
    for (size_t at = bytes.find("38;2;"); at != std::string::npos; at = bytes.find("38;2;", at + 1)) {
        int r = 0, g = 0, b = 0;
        if (std::sscanf(bytes.c_str() + at + 5, "%d;%d;%d", &r, &g, &b) == 3 && r > 0 && g == 0 && b == 0) return true;
    }
    return false;
}

std::string shell_quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string shell_quoted(char** words) {
    std::string out;
    for (char** w = words; *w != nullptr; ++w) out += (out.empty() ? "" : " ") + shell_quoted(*w);
    return out;
}

Seen watch_terminal(const char* socket, const char* session, const char* self, char** command, Timed& timed) {
    char folder[] = "/tmp/dl07-av-XXXXXX";
    if (mkdtemp(folder) == nullptr) fail("no temporary folder");
    std::string status_file = std::string(folder) + "/status";
    int to_tmux[2], from_tmux[2];
    if (pipe(to_tmux) != 0 || pipe(from_tmux) != 0) fail("pipe failed");
    pid_t client = fork();
    if (client == 0) {
        dup2(to_tmux[0], STDIN_FILENO);
        dup2(from_tmux[1], STDOUT_FILENO);
        close(to_tmux[1]);
        close(from_tmux[0]);
        execlp("tmux", "tmux", "-L", socket, "-C", "attach", "-t", session, static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    close(to_tmux[0]);
    close(from_tmux[1]);
    std::string run = shell_quoted(self) + " --timed " + shell_quoted(status_file) + " -- " + shell_quoted(command);
    std::string commands = "refresh-client -C 100x30\nnew-window -n run " + shell_quoted(run) + "\n";
    if (write(to_tmux[1], commands.data(), commands.size()) != static_cast<ssize_t>(commands.size()))
        fail("tmux does not listen");
    double started = monotonic_seconds();
    Seen seen;
    std::string pending;
    struct stat info {};
    while (stat(status_file.c_str(), &info) != 0) {
        if (monotonic_seconds() - started > longest_run_seconds) fail("the run did not end in time");
        pollfd ready{from_tmux[0], POLLIN, 0};
        if (poll(&ready, 1, 20) <= 0) continue;
        char buffer[65536];
        ssize_t n = read(from_tmux[0], buffer, sizeof buffer);
        double now = monotonic_seconds();
        if (n <= 0) fail("tmux's control client went away");
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::string line = pending.substr(0, end);
            if (line.rfind("%output ", 0) != 0) continue;
            size_t data = line.find(' ', 8);
            if (data == std::string::npos) continue;
            std::string bytes = unescaped(line.substr(data + 1));
            if (seen.title < 0 && bytes.find("\xE2\x96\x88") != std::string::npos) seen.title = now;
            if (seen.title >= 0 && seen.credits < 0 && has_red_foreground(bytes)) seen.credits = now;
        }
    }
    close(to_tmux[1]);
    close(from_tmux[0]);
    waitpid(client, nullptr, 0);
    FILE* in = std::fopen(status_file.c_str(), "r");
    if (in == nullptr ||
        std::fscanf(in, "%d %lf %lf %lf", &timed.exit_code, &timed.wall, &timed.user, &timed.system) != 4)
        fail("the run's status cannot be read");
    std::fclose(in);
    std::remove(status_file.c_str());
    rmdir(folder);
    return seen;
}

}  // namespace

int main(int argc, char** argv) {
    int dashes = 0;
    while (dashes < argc && std::strcmp(argv[dashes], "--") != 0) ++dashes;
    if (dashes >= argc - 1) {
        std::fprintf(stderr,
                     "usage: dl07_av_sync_probe window MONITOR -- COMMAND...\n"
                     "       dl07_av_sync_probe terminal MONITOR TMUX_SOCKET SESSION -- COMMAND...\n"
                     "       dl07_av_sync_probe --timed STATUS_FILE -- COMMAND...\n");
        return 2;
    }
    char** command = argv + dashes + 1;
    std::string mode = argv[1];
    if (mode == "--timed" && dashes == 3) return run_timed(argv[2], command);
    bool window = mode == "window" && dashes == 3;
    bool terminal = mode == "terminal" && dashes == 5;
    if (!window && !terminal) fail("bad arguments");

    Moments meant = meant_moments();
    Recorder recorder(argv[2]);
    Timed timed;
    Seen seen;
    if (window) {
        double started = monotonic_seconds();
        seen = watch_window(start(command, true), started, timed);
    } else {
        seen = watch_terminal(argv[3], argv[4], argv[0], command, timed);
    }
    recorder.stop();
    if (timed.exit_code != 0) fail("the run ended with exit code " + std::to_string(timed.exit_code));
    if (seen.title < 0) fail("the title's logo was never seen");
    if (seen.credits < 0) fail("the credits' glow was never seen");
    Heard heard = tune_in(recorder.samples());
    if (heard.first < 0) fail("nothing was heard on the monitor");
    double heard_start = recorder.played_at(heard.first), heard_end = recorder.played_at(heard.last);
    if (heard_start < 0 || heard_end < 0) fail("the recording's timing is incomplete");
    double start_lag = (heard_start - seen.title) - (meant.tune_start - meant.title);
    double end_lag = (heard_end - seen.credits) - (meant.tune_end - meant.credits);
    std::printf("sound after picture: title %+.1f ms, credits %+.1f ms; CPU %.2f %%\n", 1000 * start_lag,
                1000 * end_lag, 100 * (timed.user + timed.system) / timed.wall);
    return 0;
}
