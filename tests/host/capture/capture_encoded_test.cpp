// What Debian's ffmpeg makes of the capture's feed: the formats a player
// needs, a master that decodes at every retrace to the very frames the
// capture showed before it sent each picture once, the same bytes on any
// number of CPUs, and the paths and disks that trip an encoder up.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "capture_support.h"

namespace tests::capture {
namespace {

constexpr double retraces_per_second = 25175000.0 / (800 * 449);
constexpr double shared_fps = 60;
const char* const ffprobe = "/usr/bin/ffprobe";

double wav_seconds(const std::string& path) {
    std::string error;
    Sound sound = decode_wav(read_bytes(path), error);
    EXPECT_EQ(error, "");
    return static_cast<double>(sound.samples.size()) / sound.sample_rate;
}

// ffprobe's key=value lines for one stream (or the format, with stream "").
std::map<std::string, std::string> probe(const std::string& file, const std::string& stream, const char* entries) {
    std::vector<std::string> arguments = {"-v", "error", "-count_frames"};
    if (!stream.empty()) arguments.insert(arguments.end(), {"-select_streams", stream});
    arguments.insert(arguments.end(), {"-show_entries", (stream.empty() ? "format=" : "stream=") + std::string(entries),
                                       "-of", "default=noprint_wrappers=1", file});
    std::istringstream text(tool_output(ffprobe, arguments));
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(text, line);)
        if (size_t equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    return values;
}

double rational(const std::string& text) {
    size_t slash = text.find('/');
    return slash == std::string::npos ? std::stod(text)
                                      : std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
}

// The video decoded at a fixed rate, as a player showing it on a monitor of
// that rate would: the MD5 of each frame, in RGB24.
std::vector<std::string> frames_at(const std::string& file, const std::string& rate) {
    std::istringstream text(tool_output(debian_ffmpeg,
                                        {"-v", "error", "-i", file, "-map", "0:v", "-vf", "fps=" + rate, "-fps_mode",
                                         "passthrough", "-pix_fmt", "rgb24", "-f", "framemd5", "-"}));
    std::vector<std::string> md5s;
    for (std::string line; std::getline(text, line);) {
        if (line.empty() || line[0] == '#') continue;
        md5s.push_back(line.substr(line.rfind(',') + 1));
        md5s.back().erase(0, md5s.back().find_first_not_of(' '));
    }
    return md5s;
}

const std::string retrace_rate = "25175000/359200";

class RealFfmpeg : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!exists(debian_ffmpeg) || !exists(ffprobe)) return;
        out_ = new TempDir;
        Outcome run = run_capture({out_->path()}, real_ffmpeg);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        ASSERT_EQ(run.err, "");
    }
    static void TearDownTestSuite() { delete out_; }
    void SetUp() override {
        if (out_ == nullptr) GTEST_SKIP() << "Debian's ffmpeg is not installed";
    }
    static TempDir* out_;
};
TempDir* RealFfmpeg::out_ = nullptr;

TEST_F(RealFfmpeg, MasterIsLosslessFfv1AtTheRetraceRateWithFlacSound) {
    std::string file = *out_ / "dl07.mkv";
    double seconds = wav_seconds(*out_ / "dl07.wav");
    auto video = probe(file, "v:0", "codec_name,width,height,r_frame_rate");
    EXPECT_EQ(video["codec_name"], "ffv1");
    EXPECT_EQ(video["width"], "720");
    EXPECT_EQ(video["height"], "400");
    ASSERT_FALSE(video["r_frame_rate"].empty());
    EXPECT_NEAR(rational(video["r_frame_rate"]), retraces_per_second, 1e-3);
    auto sound = probe(file, "a:0", "codec_name,sample_rate,channels");
    EXPECT_EQ(sound["codec_name"], "flac");
    EXPECT_EQ(sound["sample_rate"], "48000");
    EXPECT_EQ(sound["channels"], "1");
    // Every retrace from power-on to the end and the two after it that show
    // what the program did on the last one's clock; three seconds in, the
    // decoded frame is the title still itself.
    std::vector<std::string> retraces = frames_at(file, retrace_rate);
    EXPECT_NEAR(static_cast<double>(retraces.size()), std::floor(seconds * retraces_per_second) + 3, 1.0);
    std::string title = tool_output(debian_ffmpeg,
                                    {"-v", "error", "-i", *out_ / "title.png", "-pix_fmt", "rgb24", "-f", "md5", "-"});
    ASSERT_GT(retraces.size(), 210u);
    EXPECT_EQ("MD5=" + retraces[210] + "\n", title);
}

// master_retraces.md5 holds, per run of equal frames, the MD5 of each
// retrace of the master the capture made when it sent every retrace as a
// frame of its own.
TEST_F(RealFfmpeg, MasterDecodesAtEveryRetraceToTheFramesItHadWhenEachRetraceWasAFrame) {
    std::vector<std::string> expected;
    std::ifstream known(DL07_MASTER_RETRACES);
    for (std::string line; std::getline(known, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        size_t first = 0, last = 0;
        std::string md5;
        fields >> first >> last >> md5;
        ASSERT_EQ(first, expected.size()) << line;
        expected.insert(expected.end(), last - first + 1, md5);
    }
    ASSERT_GT(expected.size(), 1000u);
    std::vector<std::string> decoded = frames_at(*out_ / "dl07.mkv", retrace_rate);
    ASSERT_EQ(decoded.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(decoded[i], expected[i]) << "retrace " << i;
}

TEST_F(RealFfmpeg, SharedVideoIsH264At60FpsIn4By3WithAacSound) {
    std::string file = *out_ / "dl07.mp4";
    double seconds = wav_seconds(*out_ / "dl07.wav");
    double master_seconds = static_cast<double>(frames_at(*out_ / "dl07.mkv", retrace_rate).size()) /
                            retraces_per_second;
    auto video = probe(file, "v:0",
                       "codec_name,width,height,pix_fmt,r_frame_rate,display_aspect_ratio,color_space,color_range");
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["width"], "1440");
    EXPECT_EQ(video["height"], "1080");
    EXPECT_EQ(video["pix_fmt"], "yuv420p");
    EXPECT_EQ(video["r_frame_rate"], "60/1");
    EXPECT_EQ(video["display_aspect_ratio"], "4:3");
    EXPECT_EQ(video["color_space"], "bt709");
    EXPECT_EQ(video["color_range"], "tv");
    EXPECT_NEAR(static_cast<double>(frames_at(file, "60").size()), std::ceil(master_seconds * shared_fps), 1.0);
    auto sound = probe(file, "a:0", "codec_name,sample_rate,start_time");
    EXPECT_EQ(sound["codec_name"], "aac");
    EXPECT_EQ(sound["sample_rate"], "48000");
    EXPECT_EQ(sound["start_time"], "0.000000") << "the sound starts with the picture";
    auto format = probe(file, "", "duration");
    ASSERT_FALSE(format["duration"].empty());
    EXPECT_NEAR(std::stod(format["duration"]), seconds, 0.1);
}

// The sound of a video as a player plays it, in seconds.
double sound_seconds(const std::string& file) {
    std::string pcm = tool_output(debian_ffmpeg, {"-v", "error", "-i", file, "-map", "0:a", "-f", "s16le", "-ac", "1",
                                                  "-ar", "48000", "-"});
    return static_cast<double>(pcm.size()) / 2 / 48000;
}

// The sound goes on to the end of the picture, the frames after the run's
// last retrace included, and past it by no more than the codec's own frame.
TEST_F(RealFfmpeg, EachVideosSoundLastsAsLongAsItsPicture) {
    struct Case {
        const char* name;
        std::string rate;
        double frames_per_second;
        double longest_overhang;
    } cases[] = {{"dl07.mkv", retrace_rate, retraces_per_second, 1.0 / 48000},
                 {"dl07.mp4", "60", shared_fps, 1024.0 / 48000}};
    for (const Case& c : cases) {
        double picture = static_cast<double>(frames_at(*out_ / c.name, c.rate).size()) / c.frames_per_second;
        double sound = sound_seconds(*out_ / c.name);
        EXPECT_GE(sound, picture - 1.0 / 48000) << c.name << ": the sound stops before the picture";
        EXPECT_LE(sound, picture + c.longest_overhang) << c.name;
    }
}

// The fade's last step (red level 1) is followed by the credits at black and
// the blank text screen the run leaves, a frame each: the video ends black.
TEST_F(RealFfmpeg, SharedVideoEndsBlackAfterTheFadesLastStep) {
    std::string raw = tool_output(debian_ffmpeg, {"-v", "error", "-sseof", "-0.1", "-i", *out_ / "dl07.mp4", "-map",
                                                  "0:v", "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
    const size_t frame_bytes = static_cast<size_t>(1440) * 1080 * 3;
    const size_t frames = raw.size() / frame_bytes;
    ASSERT_GE(frames, 3u);
    auto lit_pixels = [&](size_t frame) {
        size_t lit = 0;
        for (size_t at = frame * frame_bytes; at < (frame + 1) * frame_bytes; at += 3)
            if (static_cast<uint8_t>(raw[at]) > 2) ++lit;
        return lit;
    };
    EXPECT_GT(lit_pixels(frames - 3), 1000u) << "the credits' letters at red level 1";
    EXPECT_EQ(lit_pixels(frames - 2), 0u) << "the credits at black";
    EXPECT_EQ(lit_pixels(frames - 1), 0u) << "the text screen, its cursor blinked off";
}

// The master tells a player the shape of its 720 x 400 pixels, as the
// stills tell a viewer: at 4:3 the whole picture 4:3, square pixels for
// --aspect square.
TEST_F(RealFfmpeg, MasterTellsTheShapeOfItsPixelsAsTheStillsDo) {
    TempDir square;
    Outcome run = run_capture({"--aspect", "square", square.path()}, real_ffmpeg);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    struct Case {
        std::string file;
        const char* sample_aspect;
        const char* display_aspect;
    } cases[] = {{*out_ / "dl07.mkv", "20:27", "4:3"}, {square / "dl07.mkv", "1:1", "9:5"}};
    for (const Case& c : cases) {
        auto video = probe(c.file, "v:0", "sample_aspect_ratio,display_aspect_ratio");
        EXPECT_EQ(video["sample_aspect_ratio"], c.sample_aspect) << c.file;
        EXPECT_EQ(video["display_aspect_ratio"], c.display_aspect) << c.file;
    }
}

std::vector<int> cpus_allowed() {
    cpu_set_t set;
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    return cpus;
}

// Encoders split their work by the CPUs they find; the files must not.
TEST_F(RealFfmpeg, SameVideosOnOneCpuAsOnAllOfThem) {
    std::vector<int> cpus = cpus_allowed();
    if (cpus.size() < 2 || !exists("/usr/bin/taskset")) GTEST_SKIP() << "needs two CPUs and taskset";
    std::string all;
    for (int cpu : cpus) all += (all.empty() ? "" : ",") + std::to_string(cpu);
    for (const std::string& set : {std::to_string(cpus.front()), all}) {
        TempDir out;
        RunSettings settings;
        settings.environment = real_ffmpeg;
        settings.prefix = {"/usr/bin/taskset", "-c", set};
        Outcome run = run_capture({out.path()}, settings);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        for (const char* name : {"dl07.mp4", "dl07.mkv"})
            EXPECT_TRUE(read_bytes(out / name) == read_bytes(*out_ / name)) << name << " differs on CPUs " << set;
    }
}

// ffmpeg reads a name that starts with "-" as an option, and one with a
// colon as a protocol.
TEST_F(RealFfmpeg, TakesAnyOutdirAfterDoubleDash) {
    for (const char* name : {"-out", "pipe:1", "-y"}) {
        TempDir sandbox;
        RunSettings settings;
        settings.environment = real_ffmpeg;
        settings.working_dir = sandbox.path();
        Outcome run = run_capture({"--", name}, settings);
        EXPECT_EQ(run.exit_code, 0) << name << ": " << run.err;
        EXPECT_EQ(run.err, "") << name;
        std::vector<std::string> names = names_in(sandbox / name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"credits.png", "dl07.mkv", "dl07.mp4", "dl07.wav", "title.png"}))
            << name;
    }
}

// A disk that fills while ffmpeg writes: ffmpeg's own words reach the user,
// though its messages could not have been kept on that disk.
TEST_F(RealFfmpeg, AFullDiskIsToldInFfmpegsOwnWords) {
    TempDir sandbox;
    std::string disk = sandbox / "disk";
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    RunSettings quick;
    quick.timeout = std::chrono::seconds(30);
    // Room for the sound and the stills, not for the videos.
    if (run_program("/usr/bin/mount", {"-t", "tmpfs", "-o", "size=2m", "tmpfs", disk}, quick).exit_code != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    struct Unmount {
        std::string path;
        RunSettings settings;
        ~Unmount() { run_program("/usr/bin/umount", {path}, settings); }
    } unmount{disk, quick};
    Outcome run = run_capture({disk + "/out"}, real_ffmpeg);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    EXPECT_TRUE(names_in(disk).empty()) << "left behind: " << names_in(disk).front();
}

}  // namespace
}  // namespace tests::capture
