// dl07: the intro on Linux, run on the virtual PC in real time, in a window,
// in the terminal or unseen, with the speaker through the sound card.
#include <SDL.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "app/program_run.h"
#include "host/dl07/audio_out.h"
#include "host/dl07/command_line.h"
#include "host/dl07/console_handles.h"
#include "host/dl07/headless_frontend.h"
#include "host/dl07/live_run.h"
#include "host/dl07/stop_signals.h"
#include "host/frontend.h"
#include "host/settings.h"
#include "host/terminal/frontend.h"
#include "host/window/frontend.h"
#include "vpc/machine.h"

namespace {

constexpr int exit_bad_setting = 2;
constexpr int exit_no_frontend = 1;
constexpr int exit_run_stopped = 70;

pc::dos::TimeOfDay local_time_of_day() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm local{};
    localtime_r(&tv.tv_sec, &local);
    return {static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
            static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec), static_cast<uint8_t>(tv.tv_usec / 10000)};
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
    if (settings.video == VideoChoice::terminal || (automatic && host::has_terminal())) {
        std::unique_ptr<host::Frontend> terminal = host::make_terminal_frontend();
        if (terminal->open(error)) return terminal;
        if (!automatic) {
            error = "cannot use the terminal: " + error;
            return nullptr;
        }
    }
    return std::make_unique<host::HeadlessFrontend>();
}

}  // namespace

int main(int argc, char** argv) {
    host::CommandLine command = host::read_command_line(argc, argv);
    if (command.request != host::CommandRequest::run) return host::answer_command_line(command);

    // The stop signals are dl07's own to serve in every front end; SDL would
    // turn them into a quit event that only a window reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    host::catch_stop_signals();
    host::Settings settings;
    std::string error;
    if (!host::read_settings([](const char* name) { return static_cast<const char*>(std::getenv(name)); }, settings,
                             error)) {
        std::fprintf(stderr, "dl07: %s\n", error.c_str());
        return exit_bad_setting;
    }

    vpc::Setup setup;
    setup.time_of_day = settings.fixed_time ? *settings.fixed_time : local_time_of_day();
    setup.stdin_is_console = host::handle_is_console(STDIN_FILENO);
    setup.stdout_is_console = host::handle_is_console(STDOUT_FILENO);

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

    host::LiveRun live(*video, audio);
    vpc::Machine machine(setup);
    machine.set_observer(&live);
    vpc::RunResult result = machine.run([] { intro_main(); });
    live.finish(machine);
    audio.close();
    video->close();
    SDL_Quit();
    if (int signal_number = host::stop_signal_received()) host::end_by_signal(signal_number);
    if (result.outcome != vpc::Outcome::exited) {
        std::fprintf(stderr, "dl07: the run stopped: %s\n", result.fault.c_str());
        return exit_run_stopped;
    }
    return result.exit_code;
}
