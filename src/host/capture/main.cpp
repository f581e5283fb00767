// dl07-capture: one run of the intro on the virtual PC at full speed, written
// into files as a perfect recording would hold it.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/capture/capture_options.h"
#include "host/capture/ffmpeg_process.h"
#include "host/capture/output_files.h"
#include "host/capture/png_writer.h"
#include "host/capture/progress_bar.h"
#include "host/capture/recorded_run.h"
#include "host/capture/video_recording.h"
#include "host/capture/wav_writer.h"
#include "host/settings.h"
#include "host/sound/speaker_synth.h"

namespace {

constexpr int exit_failed = 1;
constexpr int exit_bad_usage = 2;
constexpr int exit_interrupted = 130;

volatile sig_atomic_t stop_signal = 0;

void note_stop(int signal) { stop_signal = signal; }

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = note_stop;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
    // A dead ffmpeg shows as a failed write, told with ffmpeg's own words.
    signal(SIGPIPE, SIG_IGN);
}

int fail(const std::string& message, int code = exit_failed) {
    std::fprintf(stderr, "dl07-capture: %s\n", message.c_str());
    return code;
}

// The live front end's DL07_SPEAKER setting chooses the small-speaker filter
// here too, so a capture sounds as the live run does.
bool speaker_options(host::SynthOptions& synth, std::string& error) {
    host::Settings settings;
    auto lookup = [](const char* name) {
        return std::strcmp(name, "DL07_SPEAKER") == 0 ? static_cast<const char*>(std::getenv(name)) : nullptr;
    };
    if (!host::read_settings(lookup, settings, error)) return false;
    synth.speaker_filter = settings.speaker_filter;
    return true;
}

int make_capture(const capture::CaptureOptions& options) {
    host::SynthOptions synth;
    std::string error;
    if (!speaker_options(synth, error)) return fail(error, exit_bad_usage);

    capture::OutputFiles files;
    if (!files.open(options.out_dir, error)) return fail(error);
    auto abandon = [&](const std::string& message) {
        files.discard();
        if (stop_signal != 0) return fail("interrupted; nothing was written", exit_interrupted);
        return fail(message);
    };

    capture::RecordedRun run;
    if (!capture::record_run(options, run, error)) return abandon(error);
    std::vector<float> sound = host::render_speaker_timeline(run.speaker, run.end_clock, synth);
    if (!files.write("dl07.wav", capture::encode_wav(sound, synth.sample_rate), error) ||
        !files.write("title.png", capture::encode_png(run.title, options.scale), error) ||
        !files.write("credits.png", capture::encode_png(run.credits, options.scale), error))
        return abandon(error);
    if (stop_signal != 0) return abandon("interrupted");

    std::string ffmpeg = options.video ? capture::find_ffmpeg() : std::string();
    if (options.video && ffmpeg.empty())
        std::fprintf(stderr, "dl07-capture: ffmpeg is not installed, so dl07.mkv and dl07.mp4 were skipped "
                             "(apt-get install ffmpeg)\n");
    if (!ffmpeg.empty()) {
        capture::ProgressBar progress(isatty(STDERR_FILENO) != 0);
        capture::VideoJob job{ffmpeg, files.partial_path("dl07.wav"), &stop_signal};
        if (!capture::record_videos(options, run, job, files, progress, error)) {
            progress.clear();
            return abandon(error);
        }
    }
    if (!files.commit(error)) return abandon(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    capture::CaptureOptions options;
    std::string error;
    switch (capture::parse_options(arguments, options, error)) {
    case capture::Request::help: std::fputs(capture::usage_text(), stdout); return 0;
    case capture::Request::bad_usage: return fail(error, exit_bad_usage);
    case capture::Request::capture: break;
    }
    catch_stop_signals();
    return make_capture(options);
}
