// dl07: the intro on Linux, run on the virtual PC in real time, in a window,
// in the terminal or unseen, with the speaker through the sound card.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>

#include "app/program_run.h"
#include "host/audio_out.h"
#include "host/frontend.h"
#include "host/live_clock.h"
#include "host/settings.h"
#include "host/window_frontend.h"
#include "vpc/machine.h"

#include "host/terminal_frontend.h"

namespace {

constexpr int exit_bad_setting = 2;
constexpr int exit_no_frontend = 1;
constexpr int exit_run_stopped = 70;

void write_all(int fd, const uint8_t* bytes, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::write(fd, bytes + done, length - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// No display: the run keeps its real timing, and redirected output reaches
// the file as it is written.
class HeadlessFrontend : public host::Frontend {
public:
    bool open(std::string&) override { return true; }
    void close() override {}
    void pace(vpc::Machine& machine, uint64_t clock) override {
        if (!started_) {
            started_ = true;
            clock_.resync(machine.now());
        }
        while (!clock_.wait_until(clock, std::chrono::milliseconds(100))) {
        }
    }
    void stdout_written(vpc::Machine&, const uint8_t* bytes, size_t length) override {
        write_all(STDOUT_FILENO, bytes, length);
    }

private:
    host::LiveClock clock_;
    bool started_ = false;
};

// One run as the user meets it: the chosen picture and, beside it, the sound.
class LiveRun : public vpc::Host {
public:
    LiveRun(host::Frontend& video, host::AudioOut& audio) : video_(video), audio_(audio) {}

    void pace(vpc::Machine& machine, uint64_t clock) override {
        if (!started_) {
            started_ = true;
            host::LiveClock start;
            start.resync(machine.now());
            audio_.start(start);
        }
        audio_.run_halted(machine.now(), clock);
        video_.pace(machine, clock);
        // The picture went away (the window was closed): so does the sound.
        if (machine.free_running()) audio_.close();
    }
    void retrace(vpc::Machine& machine) override { video_.retrace(machine); }
    void speaker_changed(vpc::Machine&, const vpc::SpeakerChange& change) override { audio_.speaker_changed(change); }
    void stdout_written(vpc::Machine& machine, const uint8_t* bytes, size_t length) override {
        video_.stdout_written(machine, bytes, length);
    }

private:
    host::Frontend& video_;
    host::AudioOut& audio_;
    bool started_ = false;
};

pc::dos::TimeOfDay local_time_of_day() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm local{};
    localtime_r(&tv.tv_sec, &local);
    return {static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
            static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec), static_cast<uint8_t>(tv.tv_usec / 10000)};
}

// A standard handle counts as redirected, as DOS would see a file, only when it
// is a file or a pipe. A program started from a desktop has its handles on
// /dev/null or a log socket, where no one reads the texts: they belong on the
// screen then.
bool handle_is_console(int fd) {
    if (isatty(fd)) return true;
    struct stat st {};
    if (fstat(fd, &st) != 0) return true;
    return !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode);
}

bool has_terminal() {
    if (isatty(STDOUT_FILENO)) return true;
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// The picture the settings ask for; without a choice, a window where a display
// is, else the terminal where there is one, else nothing.
std::unique_ptr<host::Frontend> open_video(const host::Settings& settings, std::string& error) {
    using host::VideoChoice;
    bool automatic = settings.video == VideoChoice::automatic;
    if (settings.video == VideoChoice::window || (automatic && host::display_announced())) {
        auto window = std::make_unique<host::WindowFrontend>(settings.aspect, settings.scaling);
        if (window->open(error)) return window;
        if (!automatic) {
            error = "cannot open a window: " + error;
            return nullptr;
        }
    }
    if (settings.video == VideoChoice::terminal || (automatic && has_terminal())) {
        std::unique_ptr<host::Frontend> terminal = host::make_terminal_frontend();
        if (terminal->open(error)) return terminal;
        if (!automatic) {
            error = "cannot use the terminal: " + error;
            return nullptr;
        }
    }
    return std::make_unique<HeadlessFrontend>();
}

}  // namespace

int main() {
    host::Settings settings;
    std::string error;
    if (!host::read_settings([](const char* name) { return static_cast<const char*>(std::getenv(name)); }, settings,
                             error)) {
        std::fprintf(stderr, "dl07: %s\n", error.c_str());
        return exit_bad_setting;
    }

    vpc::Setup setup;
    setup.time_of_day = settings.fixed_time ? *settings.fixed_time : local_time_of_day();
    setup.stdin_is_console = handle_is_console(STDIN_FILENO);
    setup.stdout_is_console = handle_is_console(STDOUT_FILENO);

    host::AudioOut audio;
    if (settings.audio) {
        host::SynthOptions options;
        options.speaker_filter = settings.speaker_filter;
        std::string why;
        if (!audio.open(options, why)) std::fprintf(stderr, "dl07: no sound (%s); the run goes on silently\n", why.c_str());
    }
    std::unique_ptr<host::Frontend> video = open_video(settings, error);
    if (video == nullptr) {
        audio.close();
        SDL_Quit();
        std::fprintf(stderr, "dl07: %s\n", error.c_str());
        return exit_no_frontend;
    }

    LiveRun live(*video, audio);
    vpc::Machine machine(setup);
    machine.set_host(&live);
    vpc::RunResult result = machine.run([] { intro_main(); });
    audio.close();
    video->close();
    SDL_Quit();
    if (result.outcome != vpc::Outcome::exited) {
        std::fprintf(stderr, "dl07: the run stopped: %s\n", result.fault.c_str());
        return exit_run_stopped;
    }
    return result.exit_code;
}
