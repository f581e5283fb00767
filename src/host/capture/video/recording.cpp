/*
 * Makes both videos by running four ffmpeg jobs from a single poll loop. One job makes the MKV
 * from master frames and the WAV; two make the picture and sound halves of the MP4, and a fourth
 * joins them once both have succeeded. Each VideoStream hands its encoder headers and frames piece
 * by piece as the pipe takes them, so frames are made on demand and not held in memory together.
 * Each round starts the jobs that are ready, waits, then feeds, reaps and times the running ones;
 * the first failure ends the whole recording.
 */
#include "host/capture/video/recording.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "host/capture/capture_names.h"
#include "host/capture/shown_text.h"
#include "host/capture/step_pause.h"
#include "host/capture/video/encoder_commands.h"
#include "host/capture/video/encoder_process.h"
#include "host/capture/video/frames.h"
#include "host/capture/video/ivf_stream.h"
#include "host/capture/video/timeline.h"

namespace host::capture {

namespace {

using Clock = std::chrono::steady_clock;

// One stream of frames on its way into an encoder's pipe; each frame is made
// when its turn comes, and only when its picture differs from the last one.
class VideoStream {
public:
    using MakeFrame = std::function<const std::vector<uint8_t>&(const picture::RgbPicture&)>;

    // Keeps references to the format and the run, so both must outlive the stream. The buffer that
    // make returns must also stay unchanged until its next call, as it is written out over many
    // rounds.
    VideoStream(const FrameStream& format, std::vector<TimedFrame> timeline, const RecordedRun& run, MakeFrame make)
        : format_(format), timeline_(std::move(timeline)), run_(run), make_(std::move(make)) {
        header_ = ivf_file_header(format.fourcc, format.width, format.height, format.rate, format.scale,
                                  static_cast<uint32_t>(timeline_.size()));
        // Points into this object's own header, so a stream must stay where it was built.
        pending_ = header_.data();
        pending_left_ = header_.size();
        total_bytes_ = header_.size() + timeline_.size() * (ivf_frame_header_bytes + format.frame_bytes);
    }

    // The frame count goes up when a frame's header is prepared, before its bytes are out, so the
    // pending bytes have to be gone as well.
    bool all_written() const { return frames_written_ == timeline_.size() && pending_left_ == 0; }
    size_t frames() const { return timeline_.size(); }
    size_t written_bytes() const { return written_bytes_; }
    size_t total_bytes() const { return total_bytes_; }

    // Writes until the pipe is full or everything is in, then ends the input;
    // false when the pipe cannot be written.
    bool feed(EncoderProcess& encoder, bool& progressed) {
        while (!encoder.input_closed()) {
            // A new chunk is fetched only when the old one is out completely, because fetching
            // overwrites the buffers that pending_ points to.
            if (pending_left_ == 0 && !next_chunk()) {
                encoder.close_input();
                progressed = true;
                return true;
            }
            ssize_t n = encoder.write_some(pending_, pending_left_);
            if (n < 0) return false;
            // The rest of the chunk stays pending, and the next call goes on from the same byte.
            if (n == 0) return true;
            pending_ += n;
            pending_left_ -= static_cast<size_t>(n);
            written_bytes_ += static_cast<size_t>(n);
            progressed = true;
        }
        return true;
    }

    // Whole frames the encoder read, of those written.
    size_t frames_taken(const EncoderProcess& encoder) const {
        // Bytes still lying in the pipe were written but not read. The minimum keeps the unsigned
        // difference from going below zero.
        size_t taken = written_bytes_ - std::min(written_bytes_, encoder.unread_bytes());
        if (taken <= header_.size()) return 0;
        // A frame read only in part falls away in the division.
        return (taken - header_.size()) / (ivf_frame_header_bytes + format_.frame_bytes);
    }

private:
    // The next frame's header, or after it the frame itself; false after the last.
    bool next_chunk() {
        // Calls alternate between header and body. The count already includes this frame, hence
        // the index one lower.
        if (body_follows_) {
            body_follows_ = false;
            const TimedFrame& frame = timeline_[frames_written_ - 1];
            // A repeated still has the same screen as the frame before, so body_ already points to
            // the right bytes and nothing is rendered again.
            if (frame.screen != made_screen_) {
                picture::render_picture(run_.screens[frame.screen].screen, picture_);
                body_ = &make_(picture_);
                made_screen_ = frame.screen;
            }
            pending_ = body_->data();
            // Must equal format_.frame_bytes, the size already announced in the frame's header and
            // counted in total_bytes_.
            pending_left_ = body_->size();
            return true;
        }
        if (frames_written_ == timeline_.size()) return false;
        const TimedFrame& frame = timeline_[frames_written_++];
        ivf_frame_header(static_cast<uint32_t>(format_.frame_bytes), frame.time, frame_header_);
        pending_ = frame_header_;
        pending_left_ = sizeof frame_header_;
        body_follows_ = true;
        return true;
    }

    const FrameStream& format_;
    std::vector<TimedFrame> timeline_;
    const RecordedRun& run_;
    MakeFrame make_;
    std::vector<uint8_t> header_;
    uint8_t frame_header_[ivf_frame_header_bytes] = {};
    const uint8_t* pending_ = nullptr;
    size_t pending_left_ = 0;
    bool body_follows_ = false;
    size_t frames_written_ = 0;
    // No screen has this index, so the first frame is always made and body_ is set before it is
    // used.
    size_t made_screen_ = static_cast<size_t>(-1);
    picture::RgbPicture picture_;
    const std::vector<uint8_t>* body_ = nullptr;
    size_t written_bytes_ = 0, total_bytes_ = 0;
};

// One ffmpeg of the capture: what it makes, what it is fed, and what must
// have succeeded before it can start.
struct EncoderJob {
    EncoderJob(const char* makes_, std::vector<std::string> arguments_, std::vector<int> handed_, VideoStream* feed_,
               std::vector<const EncoderJob*> after_ = {})
        : makes(makes_),
          arguments(std::move(arguments_)),
          handed(std::move(handed_)),
          feed(feed_),
          after(std::move(after_)) {}
    const char* makes;  // the file of the capture it serves, for messages
    std::vector<std::string> arguments;
    std::vector<int> handed;  // the files it reads and writes
    // Null for a job that works from files alone; its input is closed as soon as it starts.
    VideoStream* feed = nullptr;
    // Points at other jobs, which therefore have to stay in place while the loop runs.
    std::vector<const EncoderJob*> after;
    EncoderProcess encoder;
    bool started = false, done = false;
    // When the job started or last took input; the timeout counts from here.
    Clock::time_point last_progress{};
};

// How an ended encoder did: false with the reason when its file cannot be trusted.
bool judge_ending(EncoderJob& job, std::string& error) {
    EncoderProcess& encoder = job.encoder;
    // Added to either reason below, so the user also sees what ffmpeg itself said last.
    std::string said = encoder.last_message();
    if (!encoder.succeeded()) {
        error = "ffmpeg failed (" + encoder.ending() + ")";
    } else if (job.feed != nullptr && (!job.feed->all_written() || encoder.unread_bytes() > 0)) {
        // Whatever it made of part of the run is not the capture.
        error = "ffmpeg ended (" + encoder.ending() + ") after taking " +
                std::to_string(job.feed->frames_taken(encoder)) + " of " + std::to_string(job.feed->frames()) +
                " frames";
    } else {
        return true;
    }
    if (!said.empty()) error += ": " + shown_text(said);
    return false;
}

// Samples of `rate` a second that last as long as `units` of `scale` / `frame_rate` seconds.
uint64_t samples_lasting(uint64_t units, uint64_t scale, uint64_t frame_rate, int rate) {
    // Rounded up, so the sound is never shorter than the picture: one unit of 1/7 s at 48000 Hz is
    // 6857.14 samples and gives 6858.
    const uint64_t per = scale * static_cast<uint64_t>(rate);
    return (units * per + frame_rate - 1) / frame_rate;
}

}  // namespace

bool record_videos(const RecordedRun& run, const VideoJob& job, OutputFiles& files, ProgressBar& progress,
                   std::string& error) {
    // The frame makers below refer to these two, so they are declared before the streams and
    // outlive them.
    std::vector<uint8_t> master_bytes;
    SharedFrameMaker shared_maker;
    std::vector<TimedFrame> master_times = master_timeline(run), shared_times = shared_timeline(run);
    if (master_times.empty() || shared_times.empty()) {
        error = "cannot make the videos: the run kept no picture for them";
        return false;
    }
    // Each stream's sound lasts to the end of its last frame.
    const uint64_t master_samples = samples_lasting(master_times.back().time + 1, master_stream().scale,
                                                    master_stream().rate, job.sample_rate);
    // One unit is added because the last frame is itself shown for one. Both lengths are read
    // before the timelines are moved into the streams.
    const uint64_t shared_samples = samples_lasting(shared_times.back().time + 1, shared_stream().scale,
                                                    shared_stream().rate, job.sample_rate);
    // The return type is spelled out because a lambda would otherwise return a copy, and the
    // stream would keep a pointer to a vector that is gone.
    VideoStream master_frames(master_stream(), std::move(master_times), run,
                              [&](const picture::RgbPicture& picture) -> const std::vector<uint8_t>& {
                                  master_frame(picture, master_bytes);
                                  return master_bytes;
                              });
    VideoStream shared_frames(shared_stream(), std::move(shared_times), run,
                              [&](const picture::RgbPicture& picture) -> const std::vector<uint8_t>& {
                                  return shared_maker.make(picture);
                              });
    // Every file an encoder writes is made here, new, and handed to it.
    int mkv = -1, picture_half = -1, sound_half = -1, mp4 = -1;
    // The first file that cannot be made ends the chain, with its reason already in error.
    if ((mkv = files.create("dl07.mkv", error)) < 0 ||
        (picture_half = files.create_scratch(mp4_picture_half, error)) < 0 ||
        (sound_half = files.create_scratch(mp4_sound_half, error)) < 0 || (mp4 = files.create("dl07.mp4", error)) < 0)
        return false;
    const std::string wav = handed_file(job.wav_fd);
    EncoderJob master{"dl07.mkv",
                      master_arguments(wav, handed_file(mkv), job.aspect, master_samples),
                      {job.wav_fd, mkv},
                      &master_frames};
    EncoderJob picture{"dl07.mp4", shared_picture_arguments(handed_file(picture_half)), {picture_half}, &shared_frames};
    EncoderJob sound{"dl07.mp4",
                     shared_sound_arguments(wav, handed_file(sound_half), shared_samples),
                     {job.wav_fd, sound_half},
                     nullptr};
    // Reads what the two halves wrote, so it names both as jobs to wait for.
    EncoderJob joining{"dl07.mp4",
                       shared_joining_arguments(handed_file(picture_half), handed_file(sound_half), handed_file(mp4)),
                       {picture_half, sound_half, mp4},
                       nullptr,
                       {&picture, &sound}};
    EncoderJob* jobs[] = {&master, &picture, &sound, &joining};
    auto fail = [&](const EncoderJob& j, const std::string& why) {
        error = std::string("cannot make ") + j.makes + ": " + why;
        return false;
    };

    const auto timeout = std::chrono::seconds(job.timeout_seconds);
    const double run_seconds = static_cast<double>(run.end_clock) / vpc::clock_hz;
    const double total_bytes = static_cast<double>(master_frames.total_bytes() + shared_frames.total_bytes());
    for (;;) {
        bool all_done = true;
        for (EncoderJob* j : jobs) {
            // Counts jobs that have not started too, so the loop goes on while the joining still
            // waits for its halves.
            all_done = all_done && j->done;
            if (j->started) continue;
            bool ready = true;
            // A job that is done has also been judged good, since a bad ending returns at once.
            // Nothing starts on a broken half.
            for (const EncoderJob* before : j->after) ready = ready && before->done;
            if (!ready) continue;
            std::string why;
            step();
            if (!j->encoder.start(job.ffmpeg, j->arguments, j->handed, why)) return fail(*j, why);
            // With no frames to come, the closed input also keeps this job out of the wait for
            // writable pipes.
            if (j->feed == nullptr) j->encoder.close_input();
            j->started = true;
            j->last_progress = Clock::now();
        }
        if (all_done) break;

        // One entry for the stop signal and up to three for each job: 13 for the four jobs.
        pollfd fds[1 + 3 * std::size(jobs)];
        nfds_t count = 0;
        // poll skips an entry with a negative descriptor, so the first one can stay when there is
        // no stop signal to watch.
        fds[count++] = {job.stop != nullptr ? job.stop->fd() : -1, POLLIN, 0};
        // Some job is always running at this point, so the loop below brings this down to the
        // earliest timeout among them.
        Clock::time_point deadline = Clock::time_point::max();
        for (EncoderJob* j : jobs) {
            if (!j->started || j->done) continue;
            EncoderProcess& e = j->encoder;
            if (!e.input_closed()) fds[count++] = {e.input_fd(), POLLOUT, 0};
            if (e.messages_fd() >= 0) fds[count++] = {e.messages_fd(), POLLIN, 0};
            fds[count++] = {e.process_fd(), POLLIN, 0};
            deadline = std::min(deadline, j->last_progress + timeout);
        }
        // The cast drops part of a millisecond, so one is added: with 2.7 ms left the wait is 3
        // ms, not 2, and does not end just short of the deadline. The lower bound of 0 matters
        // because poll waits without limit on a negative time.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        ::poll(fds, count, static_cast<int>(std::clamp<long long>(left + 1, 0, 60000)));

        // Looked at before the encoders, so a stop is reported as such and not as the failure of
        // an encoder that ended with it.
        if (job.stop != nullptr && job.stop->received() != 0) {
            error = "interrupted";
            return false;
        }
        // Which descriptors woke the wait is not looked at. Every running encoder gets its turn,
        // so a wait cut short by a signal or by its time limit needs no case of its own.
        for (EncoderJob* j : jobs) {
            if (!j->started || j->done) continue;
            EncoderProcess& e = j->encoder;
            // Read in every round, as an encoder whose messages nobody takes would in the end
            // stall on writing them.
            e.read_messages();
            if (e.reap()) {
                step();
                j->done = true;
                std::string why;
                if (!judge_ending(*j, why)) return fail(*j, why);
                // An ended encoder is neither fed nor timed.
                continue;
            }
            // Fed first, judged after: a capture paused and continued (Ctrl-Z,
            // fg) has made no progress in the pause, but its encoders have.
            bool progressed = false;
            if (j->feed != nullptr && !j->feed->feed(e, progressed)) return fail(*j, "cannot write to ffmpeg");
            if (progressed) j->last_progress = Clock::now();
            // A job without a feed never moves last_progress, so the timeout covers its whole run.
            // For a fed one, each write and the closing of its input start the time anew.
            if (Clock::now() - j->last_progress >= timeout) {
                const std::string seconds = std::to_string(job.timeout_seconds);
                if (!e.input_closed())
                    return fail(*j, "ffmpeg took in nothing for " + seconds + " s, so it was stopped");
                return fail(*j, "ffmpeg did not finish within " + seconds + " s" +
                                    (j->feed != nullptr ? " of its last frame" : "") + ", so it was stopped");
            }
        }
        double written = static_cast<double>(master_frames.written_bytes() + shared_frames.written_bytes());
        // Bytes written stand in for time: with half of both streams written, the bar shows half
        // the run. It counts what went into the pipes, so it can be full while the encoders are
        // still finishing.
        progress.show(written / total_bytes * run_seconds, run_seconds, "video");
    }
    progress.clear();
    // A clean exit is not enough: each finished file is checked through the descriptor it was
    // created with, and must hold something.
    for (const auto& [name, fd] : {std::pair<const char*, int>{"dl07.mkv", mkv}, {"dl07.mp4", mp4}}) {
        struct stat made {};
        if (::fstat(fd, &made) != 0 || made.st_size == 0) {
            error = std::string("cannot make ") + name + ": ffmpeg ended without writing it";
            return false;
        }
    }
    return true;
}

}  // namespace host::capture
