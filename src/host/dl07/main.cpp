// dl07: the intro on Linux, run on the virtual PC in real time, in a window,
// in the terminal or unseen, with the speaker through the sound card.
#include <SDL.h>
#include <errno.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include "app/program_run.h"
#include "host/dl07/audio_out.h"
#include "host/dl07/command_line.h"
#include "host/dl07/console_handles.h"
#include "host/dl07/exit_codes.h"
#include "host/dl07/headless_frontend.h"
#include "host/dl07/live_run.h"
#include "host/dl07/out_of_memory.h"
#include "host/dl07/stop_signals.h"
#include "host/frontend.h"
#include "host/settings.h"
#include "host/standard_descriptors.h"
#include "host/terminal/frontend.h"
#include "host/window/frontend.h"
#include "vpc/machine.h"

namespace {

pc::dos::TimeOfDay local_time_of_day() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm local{};
    localtime_r(&tv.tv_sec, &local);
    return {static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
            static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec), static_cast<uint8_t>(tv.tv_usec / 10000)};
}

constexpr size_t window_setup_memory = 4 << 20;

// The picture the settings ask for; without a choice, a window where a display
// is, else the terminal where there is one, else nothing, with the reasons
// for nothing in `unseen`.
std::unique_ptr<host::Frontend> open_video(const host::Settings& settings, std::string& error, std::string& unseen) {
    using host::VideoChoice;
    bool automatic = settings.video == VideoChoice::automatic;
    std::string window_reason = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    if (settings.video == VideoChoice::window || (automatic && host::window::display_announced())) {
        // Xlib does not survive every allocation that fails while SDL opens
        // the display (its locale setup reads a name it could not allocate);
        // a window takes far more than this once it is open.
        host::dl07::require_memory_to_spare(window_setup_memory);
        auto window = std::make_unique<host::window::WindowFrontend>(settings.aspect, settings.scaling);
        if (window->open(error)) return window;
        host::dl07::throw_if_out_of_memory();
        if (!automatic) {
            error = "cannot open a window: " + error;
            return nullptr;
        }
        window_reason = "no window: " + error;
    }
    std::string terminal_reason;
    if (settings.video == VideoChoice::terminal || (automatic && host::dl07::has_terminal(terminal_reason))) {
        std::unique_ptr<host::Frontend> terminal = host::terminal::make_terminal_frontend();
        if (terminal->open(error)) return terminal;
        if (!automatic) {
            error = "cannot use the terminal: " + error;
            return nullptr;
        }
        terminal_reason = error;
    }
    if (automatic)
        unseen = "nothing to show the intro on, so it runs unseen (" + window_reason + "; " + terminal_reason + ")";
    return std::make_unique<host::dl07::HeadlessFrontend>();
}

// The sound device, opened once the picture is: what is said about sound
// follows what is said about the picture, and only when a run follows.
// False when a stop signal came while the device was opening.
bool open_audio(const host::Settings& settings, host::dl07::AudioOut& audio) {
    if (!settings.audio) return true;
    std::string why;
    bool opened = false;
    if (!host::dl07::call_unless_stopped([&] { opened = audio.open(host::synth_options(settings), why); }))
        return false;
    host::dl07::throw_if_out_of_memory();
    if (!opened) std::fprintf(stderr, "dl07: no sound (%s); the run goes on silently\n", why.c_str());
    return true;
}

// A file system may tell of a lost write only when the file is closed:
// the errno then, or 0.
int close_standard_output() {
    if (::close(STDOUT_FILENO) == 0 || errno == EINTR) return 0;
    return errno;
}

int play(int argc, char** argv) {
    host::dl07::CommandLine command = host::dl07::read_command_line(argc, argv);
    if (command.request != host::dl07::CommandRequest::run) return host::dl07::answer_command_line(command);

    // The stop signals are dl07's own to serve in every front end; SDL would
    // turn them into a quit event that only a window reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    host::dl07::catch_stop_signals();
    host::Settings settings;
    std::string error;
    if (!host::read_settings([](const char* name) { return static_cast<const char*>(std::getenv(name)); }, settings,
                             error)) {
        std::fprintf(stderr, "dl07: %s\n", error.c_str());
        return host::dl07::exit_bad_usage;
    }

    vpc::Setup setup;
    setup.time_of_day = settings.fixed_time ? *settings.fixed_time : local_time_of_day();
    setup.stdin_is_console = host::dl07::handle_is_console(STDIN_FILENO);
    setup.stdout_is_console = host::dl07::handle_is_console(STDOUT_FILENO);

    std::string unseen;
    std::unique_ptr<host::Frontend> video = open_video(settings, error, unseen);
    if (video == nullptr) {
        std::fprintf(stderr, "dl07: %s\n", error.c_str());
        return host::dl07::exit_failure;
    }
    if (!unseen.empty()) std::fprintf(stderr, "dl07: %s\n", unseen.c_str());
    host::dl07::AudioOut audio;
    if (!open_audio(settings, audio)) {
        video->close();
        host::dl07::end_by_signal(host::dl07::stop_signal_received());
    }

    host::dl07::LiveRun live(*video, audio);
    vpc::Machine machine(setup);
    machine.set_observer(&live);
    bool memory_ran_out = false;
    vpc::RunResult result = machine.run([&memory_ran_out] {
        // The run has a stack of its own, which nothing thrown can leave: it
        // is caught here and thrown again outside.
        try {
            intro_main();
        } catch (const std::bad_alloc&) {
            memory_ran_out = true;
        }
    });
    if (memory_ran_out) throw std::bad_alloc();
    live.finish(machine);
    host::dl07::throw_if_out_of_memory();
    audio.close();
    video->close();
    if (int signal_number = host::dl07::stop_signal_received()) host::dl07::end_by_signal(signal_number);
    if (result.outcome != vpc::Outcome::exited) {
        std::fprintf(stderr, "dl07: the run stopped: %s\n", result.fault.c_str());
        return host::dl07::exit_run_stopped;
    }
    if (int lost = video->output_error() != 0 ? video->output_error() : close_standard_output()) {
        std::fprintf(stderr, "dl07: standard output: %s\n", std::strerror(lost));
        return host::dl07::exit_failure;
    }
    return result.exit_code;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else is opened, so that nothing takes the number of a
    // standard descriptor dl07 was started without.
    if (!host::open_standard_descriptors()) {
        std::fprintf(stderr, "dl07: cannot open /dev/null: %s\n", std::strerror(errno));
        return host::dl07::exit_failure;
    }
    host::dl07::watch_sdl_allocations();
    // Each part gives back the SDL subsystem it started, and no SDL_Quit
    // follows: a window whose display went away leaves its subsystem to the
    // end of the process, since quitting it would talk to the dead display.
    try {
        return play(argc, argv);
    } catch (const std::bad_alloc&) {
        // Thrown through the front end and the sound device, which gave back
        // what they took on the way.
        std::fputs("dl07: out of memory\n", stderr);
        return host::dl07::exit_failure;
    }
}
