// dl07-capture: one run of the intro on the virtual PC at full speed, written
// into files as a perfect recording would hold it.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/capture/capture_options.h"
#include "host/capture/exit_codes.h"
#include "host/capture/out_of_memory.h"
#include "host/capture/output_files.h"
#include "host/capture/png_writer.h"
#include "host/capture/progress_bar.h"
#include "host/capture/recorded_run.h"
#include "host/capture/stop_signals.h"
#include "host/capture/video/encoder_process.h"
#include "host/capture/video/recording.h"
#include "host/capture/wav_writer.h"
#include "host/sound/speaker_synth.h"
#include "host/standard_descriptors.h"

namespace {

// The names to clear away from an earlier capture when this run makes no videos.
constexpr const char* video_names[] = {"dl07.mkv", "dl07.mp4"};

int fail(const std::string& message, int code = host::capture::exit_failed) {
    std::fprintf(stderr, "dl07-capture: %s\n", message.c_str());
    return code;
}

// --help and --version: a failed write (a full disk, a closed pipe, a closed
// descriptor) is an error too.
int print(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
        return fail(std::string("cannot write to standard output: ") + std::strerror(errno));
    return host::capture::exit_done;
}

int make_capture(const host::capture::CaptureOptions& options, host::capture::StopSignals& stop) {
    host::capture::OutputFiles files;
    std::string error;
    auto abandon = [&](const std::string& message) {
        files.discard();
        if (int signal = stop.received(); signal != 0) {
            std::string how = signal == SIGINT ? "interrupted" : std::string("stopped by SIG") + sigabbrev_np(signal);
            return fail(how + "; nothing was written", host::capture::exit_signal_base + signal);
        }
        return fail(message);
    };
    if (stop.received() != 0) return abandon("");
    if (!files.open(options.out_dir, error)) return fail(error);

    std::string ffmpeg = options.video ? host::capture::find_ffmpeg() : std::string();
    host::capture::RecordedRun run;
    if (!host::capture::record_run(options, !ffmpeg.empty(), run, error)) return abandon(error);
    if (stop.received() != 0) return abandon("");
    host::sound::SynthOptions synth = host::synth_options(options.settings);
    std::vector<float> sound = host::sound::render_speaker_timeline(run.speaker, run.end_clock, synth);
    if (!files.write("dl07.wav", host::capture::encode_wav(sound, synth.sample_rate), error) ||
        !files.write("title.png", host::capture::encode_png(run.title, options.scale, options.settings.aspect),
                     error) ||
        stop.received() != 0 ||
        !files.write("credits.png", host::capture::encode_png(run.credits, options.scale, options.settings.aspect),
                     error))
        return abandon(error);
    if (stop.received() != 0) return abandon("");

    if (options.video && ffmpeg.empty())
        std::fprintf(stderr,
                     "dl07-capture: ffmpeg is not installed, so dl07.mkv and dl07.mp4 were skipped "
                     "(apt-get install ffmpeg)\n");
    if (ffmpeg.empty()) {
        for (const char* name : video_names) files.replaces(name);
    } else {
        host::capture::ProgressBar progress(isatty(STDERR_FILENO) != 0);
        host::capture::VideoJob job;
        job.ffmpeg = ffmpeg;
        job.wav_fd = files.descriptor("dl07.wav");
        job.sample_rate = synth.sample_rate;
        job.aspect = options.settings.aspect;
        job.timeout_seconds = options.encoder_timeout_seconds;
        job.stop = &stop;
        if (!host::capture::record_videos(run, job, files, progress, error)) {
            progress.clear();
            return abandon(error);
        }
    }
    if (stop.received() != 0) return abandon("");
    if (!files.commit(error)) return abandon(error);
    return host::capture::exit_done;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened, so that nothing opened takes the number of
    // a standard descriptor that was closed.
    if (!host::open_standard_descriptors()) return fail(std::string("cannot open /dev/null: ") + std::strerror(errno));
    // So that no stop request is lost and every child made later starts from
    // a known mask.
    host::capture::StopSignals stop;
    if (!stop.install()) return fail(std::string("cannot watch for stop signals: ") + std::strerror(errno));
    // A file-size limit makes a write fail with EFBIG, told in one line,
    // instead of ending the capture by SIGXFSZ with a file half-written.
    signal(SIGXFSZ, SIG_IGN);
    host::capture::end_capture_when_memory_runs_out();

    std::vector<std::string> arguments(argv + 1, argv + argc);
    host::capture::CaptureOptions options;
    std::string error;
    switch (host::capture::parse_options(arguments, options, error)) {
    case host::capture::Request::help: return print(host::capture::usage_text());
    case host::capture::Request::version: return print(host::capture::version_text());
    case host::capture::Request::bad_usage: return fail(error, host::capture::exit_bad_usage);
    case host::capture::Request::capture: break;
    }
    if (!host::capture::read_environment([](const char* name) -> const char* { return std::getenv(name); }, options,
                                         error))
        return fail(error, host::capture::exit_bad_usage);
    return make_capture(options, stop);
}
