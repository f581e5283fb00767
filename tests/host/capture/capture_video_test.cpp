// The two videos: what reaches ffmpeg (seen through a stand-in that keeps the
// raw frames), and what the real ffmpeg makes of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "capture_support.h"

namespace capture_test {
namespace {

constexpr int master_width = 720, master_height = 400;
constexpr size_t master_frame_bytes = master_width * master_height * 3;
constexpr int shared_width = 1440, shared_height = 1080;
constexpr size_t shared_frame_bytes = shared_width * shared_height * 3 / 2;  // YUV 4:2:0
constexpr double retraces_per_second = 25175000.0 / (800 * 449);
constexpr double shared_fps = 60;

std::vector<uint8_t> rgb_bytes(const Image& image) {
    std::vector<uint8_t> bytes;
    for (uint32_t c : image.pixels)
        bytes.insert(bytes.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
    return bytes;
}

Image read_png(const std::string& path) {
    std::string error;
    Image image = decode_png(read_bytes(path), error);
    EXPECT_EQ(error, "") << path;
    return image;
}

double wav_seconds(const std::string& path) {
    std::string error;
    Sound sound = decode_wav(read_bytes(path), error);
    EXPECT_EQ(error, "");
    return static_cast<double>(sound.samples.size()) / sound.sample_rate;
}

// What the frame keeper saw of one stream.
struct StreamSummary {
    std::string format;  // e.g. "rgb24 720x400"
    std::vector<uint32_t> crcs;
};

StreamSummary read_summary(const std::string& path) {
    StreamSummary summary;
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return summary;
    char pixel_format[32] = {}, size[32] = {};
    size_t count = 0;
    if (std::fscanf(f, "%31s %31s %zu", pixel_format, size, &count) == 3) {
        summary.format = std::string(pixel_format) + " " + size;
        unsigned long crc = 0;
        while (std::fscanf(f, "%lx", &crc) == 1) summary.crcs.push_back(static_cast<uint32_t>(crc));
    }
    std::fclose(f);
    EXPECT_EQ(summary.crcs.size(), count) << path;
    return summary;
}

bool holds(const StreamSummary& stream, const std::vector<uint8_t>& frame) {
    uint32_t crc = static_cast<uint32_t>(crc32(0, frame.data(), static_cast<uInt>(frame.size())));
    return std::find(stream.crcs.begin(), stream.crcs.end(), crc) != stream.crcs.end();
}

class VideoFeed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sandbox_ = new TempDir;
        ASSERT_EQ(::mkdir((*sandbox_ / "bin").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((*sandbox_ / "kept").c_str(), 0755), 0);
        ASSERT_EQ(::symlink(DL07_FRAME_KEEPER, (*sandbox_ / "bin/ffmpeg").c_str()), 0);
        Outcome run = run_capture({*sandbox_ / "out"}, {"PATH=" + (*sandbox_ / "bin") + ":/usr/bin:/bin",
                                                        "DL07_KEEP_FRAMES=0,180", "DL07_KEEP_DIR=" + (*sandbox_ / "kept")});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        ASSERT_EQ(run.err, "");
        master_ = new StreamSummary(read_summary(out("dl07.mkv")));
        shared_ = new StreamSummary(read_summary(out("dl07.mp4")));
    }
    static void TearDownTestSuite() {
        delete master_;
        delete shared_;
        delete sandbox_;
    }
    static std::string out(const std::string& name) { return *sandbox_ / ("out/" + name); }
    static std::string kept(const std::string& name) { return *sandbox_ / ("kept/" + name); }

    static TempDir* sandbox_;
    static StreamSummary* master_;
    static StreamSummary* shared_;
};
TempDir* VideoFeed::sandbox_ = nullptr;
StreamSummary* VideoFeed::master_ = nullptr;
StreamSummary* VideoFeed::shared_ = nullptr;

TEST_F(VideoFeed, MasterHasEveryRetraceFromPowerOnToTheEnd) {
    EXPECT_EQ(master_->format, "rgb24 720x400");
    double seconds = wav_seconds(out("dl07.wav"));
    // Frame 0 is the screen before the first retrace; frame n the one the nth retrace saw.
    EXPECT_NEAR(static_cast<double>(master_->crcs.size()), std::floor(seconds * retraces_per_second) + 1, 1.0);
    // At power-on the text screen is blank but for the cursor in its first cell.
    std::vector<uint8_t> first = read_bytes(kept("rgb24-0.raw"));
    ASSERT_EQ(first.size(), master_frame_bytes);
    int lit_outside_first_cell = 0;
    for (int y = 0; y < master_height; ++y)
        for (int x = 0; x < master_width; ++x) {
            const uint8_t* p = &first[static_cast<size_t>(y * master_width + x) * 3];
            if ((x >= 9 || y >= 16) && (p[0] | p[1] | p[2]) != 0) ++lit_outside_first_cell;
        }
    EXPECT_EQ(lit_outside_first_cell, 0);
}

TEST_F(VideoFeed, MasterHoldsBothStillsPixelForPixel) {
    EXPECT_TRUE(holds(*master_, rgb_bytes(read_png(out("title.png")))));
    // 320 x 200 on the 720 x 400 raster: each line doubled, each pixel 9/4 wide.
    Image credits = read_png(out("credits.png"));
    Image stretched;
    stretched.width = master_width;
    stretched.height = master_height;
    for (int y = 0; y < master_height; ++y)
        for (int x = 0; x < master_width; ++x) stretched.pixels.push_back(credits.at(x * 4 / 9, y / 2));
    EXPECT_TRUE(holds(*master_, rgb_bytes(stretched)));
}

TEST_F(VideoFeed, SharedVideoRunsAtSixtyFramesToTheEndOfTheSound) {
    EXPECT_EQ(shared_->format, "yuv420p 1440x1080");
    double seconds = wav_seconds(out("dl07.wav"));
    EXPECT_NEAR(static_cast<double>(shared_->crcs.size()), std::ceil(seconds * shared_fps), 1.0);
}

// Back from BT.709 TV-range Y'CbCr to 8-bit RGB.
uint32_t rgb_of_yuv(int y, int cb, int cr) {
    double luma = (y - 16) / 219.0, pb = (cb - 128) / 224.0, pr = (cr - 128) / 224.0;
    double r = luma + 1.5748 * pr, b = luma + 1.8556 * pb, g = (luma - 0.2126 * r - 0.0722 * b) / 0.7152;
    auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

TEST_F(VideoFeed, SharedVideoShowsTheTitleInItsTrueColoursAt4By3) {
    Image title = read_png(out("title.png"));
    const uint32_t logo = 0x55FFFF;
    // Three seconds in, the title screen is up.
    std::vector<uint8_t> frame_bytes = read_bytes(kept("yuv420p-180.raw"));
    ASSERT_EQ(frame_bytes.size(), shared_frame_bytes);
    const uint8_t* frame = frame_bytes.data();
    const uint8_t* cb = frame + shared_width * shared_height;
    const uint8_t* cr = cb + shared_width * shared_height / 4;
    int checked = 0;
    for (int y = 4; y < shared_height - 4; y += 2) {
        for (int x = 4; x < shared_width - 4; x += 2) {
            // 720 x 400 fills the whole 4:3 frame; look inside solid areas only.
            bool solid = true;
            for (int dy = -4; dy <= 4 && solid; ++dy)
                for (int dx = -4; dx <= 4 && solid; ++dx)
                    solid = title.at((x + dx) * master_width / shared_width, (y + dy) * master_height / shared_height) == logo;
            if (!solid) continue;
            size_t chroma = static_cast<size_t>(y / 2) * (shared_width / 2) + static_cast<size_t>(x / 2);
            uint32_t shown = rgb_of_yuv(frame[static_cast<size_t>(y) * shared_width + static_cast<size_t>(x)], cb[chroma], cr[chroma]);
            for (int shift : {16, 8, 0})
                ASSERT_NEAR(static_cast<int>((shown >> shift) & 0xFF), static_cast<int>((logo >> shift) & 0xFF), 3)
                    << "at " << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

// --- with the real ffmpeg ----------------------------------------------------

std::string run_for_output(const std::string& command) {
    std::string text;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) text.append(buffer, n);
        ::pclose(p);
    }
    return text;
}

// ffprobe's key=value lines for one stream (or the format, with stream "").
std::map<std::string, std::string> probe(const std::string& file, const std::string& stream, const char* entries) {
    std::string select = stream.empty() ? "" : " -select_streams " + stream;
    std::string what = stream.empty() ? std::string("format=") + entries : std::string("stream=") + entries;
    std::string text = run_for_output("ffprobe -v error -count_frames" + select + " -show_entries " + what +
                                      " -of default=noprint_wrappers=1 '" + file + "'");
    std::map<std::string, std::string> values;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        if (size_t equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return values;
}

double rational(const std::string& text) {
    size_t slash = text.find('/');
    return slash == std::string::npos ? std::stod(text) : std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
}

class RealFfmpeg : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!exists("/usr/bin/ffmpeg") || !exists("/usr/bin/ffprobe")) return;
        out_ = new TempDir;
        Outcome run = run_capture({out_->path()}, {"PATH=/usr/bin:/bin"});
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
    auto video = probe(file, "v:0", "codec_name,width,height,r_frame_rate,nb_read_frames");
    EXPECT_EQ(video["codec_name"], "ffv1");
    EXPECT_EQ(video["width"], "720");
    EXPECT_EQ(video["height"], "400");
    ASSERT_FALSE(video["r_frame_rate"].empty());
    EXPECT_NEAR(rational(video["r_frame_rate"]), retraces_per_second, 1e-3);
    ASSERT_FALSE(video["nb_read_frames"].empty());
    EXPECT_NEAR(std::stod(video["nb_read_frames"]), std::floor(seconds * retraces_per_second) + 1, 1.0);
    auto sound = probe(file, "a:0", "codec_name,sample_rate,channels");
    EXPECT_EQ(sound["codec_name"], "flac");
    EXPECT_EQ(sound["sample_rate"], "48000");
    EXPECT_EQ(sound["channels"], "1");
    // Lossless: three seconds in, the decoded frame is the title still itself.
    std::string frame = run_for_output("ffmpeg -v error -i '" + file +
                                       "' -vf 'select=eq(n\\,210)' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    std::vector<uint8_t> title = rgb_bytes(read_png(*out_ / "title.png"));
    EXPECT_TRUE(std::equal(title.begin(), title.end(), frame.begin(), frame.end(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
}

TEST_F(RealFfmpeg, SharedVideoIsH264At60FpsIn4By3WithAacSound) {
    std::string file = *out_ / "dl07.mp4";
    double seconds = wav_seconds(*out_ / "dl07.wav");
    auto video = probe(file, "v:0",
                       "codec_name,width,height,pix_fmt,r_frame_rate,display_aspect_ratio,color_space,color_range,nb_read_frames");
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["width"], "1440");
    EXPECT_EQ(video["height"], "1080");
    EXPECT_EQ(video["pix_fmt"], "yuv420p");
    EXPECT_EQ(video["r_frame_rate"], "60/1");
    EXPECT_EQ(video["display_aspect_ratio"], "4:3");
    EXPECT_EQ(video["color_space"], "bt709");
    EXPECT_EQ(video["color_range"], "tv");
    ASSERT_FALSE(video["nb_read_frames"].empty());
    EXPECT_NEAR(std::stod(video["nb_read_frames"]), std::ceil(seconds * shared_fps), 1.0);
    auto sound = probe(file, "a:0", "codec_name,sample_rate");
    EXPECT_EQ(sound["codec_name"], "aac");
    EXPECT_EQ(sound["sample_rate"], "48000");
    auto format = probe(file, "", "duration");
    ASSERT_FALSE(format["duration"].empty());
    EXPECT_NEAR(std::stod(format["duration"]), seconds, 0.1);
}

}  // namespace
}  // namespace capture_test
