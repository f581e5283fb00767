/*
 * Runs the intro a second time and pipes its pictures into two ffmpeg processes, which add the
 * sound from the WAV. At each retrace VideoFeeder renders the screen, first sends the shared
 * video's frames that fell due earlier, then sends one master frame. The converted buffers are
 * kept until the picture changes, so an unchanged screen costs no new conversion. Both encoders
 * must be started before the feeder, and the feeder must fill up the shared video before they are
 * finished.
 */
#include "host/capture/video_recording.h"

#include <unistd.h>

#include <memory>

#include "host/capture/ffmpeg_process.h"
#include "host/capture/video_frames.h"

namespace capture {

namespace {

constexpr const char* master_name = "dl07.mkv";
constexpr const char* shared_name = "dl07.mp4";
// The VGA's frame: 800 x 449 dots of a 25.175 MHz dot clock.
constexpr uint64_t dots_per_second = 25175000, dots_per_frame = 800 * 449;
constexpr uint64_t shared_fps = 60;

// Raw video has no header, so format, size and rate must match the bytes sent: a master frame is
// 720 x 400 x 3 = 864000 bytes, a shared one 1440 x 1080 x 3 / 2 = 2332800. They stand before -i
// because ffmpeg applies options to the file named next. The bitexact flags leave out data that
// varies with the ffmpeg build.
std::vector<std::string> common_input(const char* pixel_format, int width, int height, const std::string& rate,
                                      const std::string& wav) {
    return {"-hide_banner", "-loglevel", "error", "-y",
            "-f", "rawvideo", "-pix_fmt", pixel_format, "-video_size", std::to_string(width) + "x" + std::to_string(height),
            "-framerate", rate, "-i", "pipe:0",
            "-f", "wav", "-i", wav,
            "-map", "0:v", "-map", "1:a", "-map_metadata", "-1",
            "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact"};
}

std::vector<std::string> master_arguments(const std::string& wav, const std::string& out) {
    // The rate goes as the fraction 25175000/359200: a rounded 70.086 would slowly drift from the
    // sound.
    std::vector<std::string> a = common_input("rgb24", master_width, master_height,
                                              std::to_string(dots_per_second) + "/" + std::to_string(dots_per_frame), wav);
    // With -g 1 every frame is a key frame, and -slicecrc gives each slice a checksum. bgr0 keeps
    // the pixels RGB, so no colour is lost in a conversion.
    for (const char* s : {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "16", "-slicecrc", "1", "-pix_fmt", "bgr0",
                          "-c:a", "flac", "-f", "matroska"})
        a.emplace_back(s);
    a.push_back(out);
    return a;
}

// -f names the container here and for the master, so the format does not hang on how the partial
// file is named. 1440x1080 is already 4:3, so -aspect means square pixels; faststart puts the
// index first, so playback can begin before the whole file has loaded.
std::vector<std::string> shared_arguments(const std::string& wav, const std::string& out) {
    std::vector<std::string> a = common_input("yuv420p", shared_width, shared_height, std::to_string(shared_fps), wav);
    // The frames come as BT.709 TV range; the tags say so to every player.
    for (const char* s : {"-c:v", "libx264",
                          "-preset", "medium", "-crf", "16", "-tune", "animation", "-colorspace", "bt709",
                          "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv", "-aspect", "4:3",
                          "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-f", "mp4"})
        a.emplace_back(s);
    a.push_back(out);
    return a;
}

// The latest retrace at or before frame `frame` of the shared video; 0 is
// the screen at power-on, before the first retrace.
uint64_t retrace_shown_at(uint64_t frame) { return frame * dots_per_second / (shared_fps * dots_per_frame); }

// Sees every retrace of the second run and hands its picture to both encoders.
class VideoFeeder : public vpc::Observer {
public:
    // The encoders are held by reference and must outlive the feeder. A null `stop` means the run
    // cannot be interrupted.
    VideoFeeder(FfmpegProcess& master, FfmpegProcess& shared, ProgressBar& progress, double end_seconds,
                const volatile sig_atomic_t* stop)
        : master_(master), shared_(shared), progress_(progress), end_seconds_(end_seconds), stop_(stop) {}

    void start(const vpc::Machine& machine) { take(machine, 0); }

    void retrace(vpc::Machine& machine) override {
        if (stopped()) return;
        take(machine, machine.retraces());
        progress_.show(static_cast<double>(machine.now()) / vpc::clock_hz, end_seconds_, "video");
    }

    // The shared video runs on to the end of the sound.
    void finish(uint64_t end_clock) {
        // Rounded up, so the last frame covers the tail of the sound: an end at 16.01 s is 960.6
        // frames and gives 961.
        uint64_t frames = (end_clock * shared_fps + vpc::clock_hz - 1) / vpc::clock_hz;
        while (!stopped() && next_shared_frame_ < frames) send_shared();
    }

    // After a failed send or an interruption neither encoder gets another frame. The two are told
    // apart because record_videos reports "interrupted" only for the second.
    bool stopped() const { return failed_ || interrupted(); }
    bool interrupted() const { return stop_ != nullptr && *stop_ != 0; }

private:
    // The order matters: due shared frames must go out while current_ is still the old picture.
    // Frame 5 falls at retrace 5.84 and frame 6 at 7.008, so they show pictures 5 and 7, and
    // picture 6 is in the master only.
    void take(const vpc::Machine& machine, uint64_t retrace) {
        host::render_picture(host::take_snapshot(machine), incoming_);
        // Shared frames due before this retrace still show the last picture.
        while (!stopped() && retrace_shown_at(next_shared_frame_) < retrace) send_shared();
        bool same = incoming_.width == current_.width && incoming_.height == current_.height &&
                    incoming_.pixels == current_.pixels;
        if (!same) {
            std::swap(current_, incoming_);
            // A new buffer for each changed picture: one already handed to send() is not written
            // to again.
            auto frame = std::make_shared<std::vector<uint8_t>>();
            master_frame(current_, *frame);
            master_frame_ = std::move(frame);
            // Only dropped here and made in send_shared() when a frame is due, so a picture the
            // shared video skips is never scaled.
            shared_frame_ = nullptr;
        }
        // Sent for an unchanged picture too, since the master's timing is nothing but its count of
        // frames.
        if (!stopped() && !master_.send(master_frame_)) failed_ = true;
    }

    void send_shared() {
        if (shared_frame_ == nullptr) {
            auto frame = std::make_shared<std::vector<uint8_t>>();
            scaler_.scale_to_yuv420(current_, *frame);
            shared_frame_ = std::move(frame);
        }
        if (!shared_.send(shared_frame_)) failed_ = true;
        ++next_shared_frame_;
    }

    FfmpegProcess& master_;
    FfmpegProcess& shared_;
    ProgressBar& progress_;
    double end_seconds_;
    const volatile sig_atomic_t* stop_;
    host::RgbPicture current_, incoming_;
    FrameBytes master_frame_, shared_frame_;  // of current_; null until made
    SharpScaler scaler_;
    uint64_t next_shared_frame_ = 0;
    bool failed_ = false;
};

}  // namespace

// The WAV must be complete beforehand, as both encoders read it. On success the videos still lie
// under their partial paths.
bool record_videos(const CaptureOptions& options, const RecordedRun& first_run, const VideoJob& job,
                   OutputFiles& files, ProgressBar& progress, std::string& error) {
    FfmpegProcess master, shared;
    if (!master.start(job.ffmpeg, master_arguments(job.wav_path, files.partial_path(master_name)),
                      files.scratch_path(".dl07.mkv.log.partial"), error) ||
        !shared.start(job.ffmpeg, shared_arguments(job.wav_path, files.partial_path(shared_name)),
                      files.scratch_path(".dl07.mp4.log.partial"), error))
        return false;

    vpc::Machine machine(setup_for(options));
    prepare_machine(options, machine);
    VideoFeeder feeder(master, shared, progress, static_cast<double>(first_run.end_clock) / vpc::clock_hz,
                       job.stop_requested);
    feeder.start(machine);
    if (!run_intro(machine, feeder, error)) return false;
    feeder.finish(machine.now());
    if (feeder.interrupted()) {
        error = "interrupted";
        return false;
    }
    // The sound was written before this run, so pictures from a run of another length would not
    // fit it.
    if (machine.now() != first_run.end_clock) {
        error = "the second run of the virtual PC differed from the first (it ended at another time)";
        return false;
    }
    progress.clear();
    std::string why;
    if (!master.finish(why)) {
        error = std::string("cannot make ") + master_name + ": " + why;
        return false;
    }
    if (!shared.finish(why)) {
        error = std::string("cannot make ") + shared_name + ": " + why;
        return false;
    }
    for (const char* name : {master_name, shared_name}) {
        if (::access(files.partial_path(name).c_str(), F_OK) != 0) {
            error = std::string("ffmpeg ended without writing ") + name;
            return false;
        }
    }
    return true;
}

}  // namespace capture
