// The two videos as the capture feeds them to ffmpeg, seen through a
// stand-in that keeps the frames: a frame where the picture changes (and one
// a second while it stands), each with its time, on the master's retrace
// clock and the shared copy's 60 fps.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "capture_support.h"

namespace tests::capture {
namespace {

constexpr int master_width = 720, master_height = 400;
constexpr size_t master_frame_bytes = master_width * master_height * 4;  // R, G, B, 255
constexpr int shared_width = 1440, shared_height = 1080;
constexpr size_t shared_frame_bytes = shared_width * shared_height * 3 / 2;  // YUV 4:2:0
constexpr double retraces_per_second = 25175000.0 / (800 * 449);
constexpr double shared_fps = 60;
constexpr long title_slot = 180;  // three seconds in, the title is up

std::vector<uint8_t> rgba_bytes(const Image& image) {
    std::vector<uint8_t> bytes;
    for (uint32_t c : image.pixels)
        bytes.insert(bytes.end(),
                     {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 0xFF});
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
    std::string format;    // e.g. "RGBA 720x400"
    size_t announced = 0;  // the frame count the stream's header gave
    std::vector<uint64_t> times;
    std::vector<uint32_t> crcs;
};

StreamSummary read_summary(const std::string& path) {
    StreamSummary summary;
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return summary;
    char fourcc[32] = {}, size[32] = {};
    size_t count = 0;
    if (std::fscanf(f, "%31s %31s %zu %zu", fourcc, size, &count, &summary.announced) == 4) {
        summary.format = std::string(fourcc) + " " + size;
        unsigned long long time = 0;
        unsigned long crc = 0;
        while (std::fscanf(f, "%llu %lx", &time, &crc) == 2) {
            summary.times.push_back(time);
            summary.crcs.push_back(static_cast<uint32_t>(crc));
        }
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
                                                        "DL07_KEEP_AT=0," + std::to_string(title_slot),
                                                        "DL07_KEEP_DIR=" + (*sandbox_ / "kept")});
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

// Both streams: times from 0 rising to the end, the count the header
// announced, a frame where the picture changes and, while it stands, one a
// second (`longest_gap`) and no more; the last one closes the stream at its
// end and may repeat the one before.
void expect_a_frame_per_change_and_second(const StreamSummary& stream, uint64_t longest_gap) {
    ASSERT_GE(stream.times.size(), 3u);
    EXPECT_EQ(stream.announced, stream.times.size());
    EXPECT_EQ(stream.times.front(), 0u);
    size_t repeats = 0;
    for (size_t i = 1; i < stream.times.size(); ++i) {
        EXPECT_LT(stream.times[i - 1], stream.times[i]) << "frame " << i;
        EXPECT_LE(stream.times[i] - stream.times[i - 1], longest_gap) << "frame " << i;
        bool closing = i + 1 == stream.times.size();
        if (stream.crcs[i - 1] == stream.crcs[i] && !closing) {
            EXPECT_EQ(stream.times[i] - stream.times[i - 1], longest_gap) << "frame " << i << " repeats early";
            ++repeats;
        }
    }
    // The title stands for twelve seconds.
    EXPECT_GE(repeats, 11u);
    EXPECT_LT(repeats, 20u);
}

TEST_F(VideoFeed, MasterHasAFrameForEachChangeAndSecondOnTheRetraceClockFromPowerOnToTheEnd) {
    EXPECT_EQ(master_->format, "RGBA 720x400");
    double seconds = wav_seconds(out("dl07.wav"));
    // Time n is the nth retrace; 0 is the screen before the first. The two
    // after the run's last show what the program did on its clock.
    uint64_t last_retrace = static_cast<uint64_t>(std::floor(seconds * retraces_per_second));
    ASSERT_FALSE(master_->times.empty());
    EXPECT_NEAR(static_cast<double>(master_->times.back()), static_cast<double>(last_retrace + 2), 1.0);
    expect_a_frame_per_change_and_second(*master_, 70);
    // At power-on the text screen is blank but for the cursor in its first cell.
    std::vector<uint8_t> first = read_bytes(kept("RGBA-0.raw"));
    ASSERT_EQ(first.size(), master_frame_bytes);
    int lit_outside_first_cell = 0;
    for (int y = 0; y < master_height; ++y)
        for (int x = 0; x < master_width; ++x) {
            const uint8_t* p = &first[static_cast<size_t>(y * master_width + x) * 4];
            if ((x >= 9 || y >= 16) && (p[0] | p[1] | p[2]) != 0) ++lit_outside_first_cell;
        }
    EXPECT_EQ(lit_outside_first_cell, 0);
}

TEST_F(VideoFeed, MasterHoldsBothStillsPixelForPixel) {
    EXPECT_TRUE(holds(*master_, rgba_bytes(read_png(out("title.png")))));
    // 320 x 200 on the 720 x 400 raster: each line doubled, each pixel 9/4 wide.
    Image credits = read_png(out("credits.png"));
    Image stretched;
    stretched.width = master_width;
    stretched.height = master_height;
    for (int y = 0; y < master_height; ++y)
        for (int x = 0; x < master_width; ++x) stretched.pixels.push_back(credits.at(x * 4 / 9, y / 2));
    EXPECT_TRUE(holds(*master_, rgba_bytes(stretched)));
}

TEST_F(VideoFeed, SharedVideoHasAFrameForEachChangeAndSecondOnA60FpsGridToTheEndOfTheMaster) {
    EXPECT_EQ(shared_->format, "I420 1440x1080");
    ASSERT_FALSE(shared_->times.empty());
    ASSERT_FALSE(master_->times.empty());
    double master_seconds = static_cast<double>(master_->times.back() + 1) / retraces_per_second;
    EXPECT_NEAR(static_cast<double>(shared_->times.back() + 1), std::ceil(master_seconds * shared_fps), 1.0);
    expect_a_frame_per_change_and_second(*shared_, 60);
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
    std::vector<uint8_t> frame_bytes = read_bytes(kept("I420-" + std::to_string(title_slot) + ".raw"));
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
                    solid = title.at((x + dx) * master_width / shared_width,
                                     (y + dy) * master_height / shared_height) == logo;
            if (!solid) continue;
            size_t chroma = static_cast<size_t>(y / 2) * (shared_width / 2) + static_cast<size_t>(x / 2);
            uint32_t shown = rgb_of_yuv(frame[static_cast<size_t>(y) * shared_width + static_cast<size_t>(x)],
                                        cb[chroma], cr[chroma]);
            for (int shift : {16, 8, 0})
                ASSERT_NEAR(static_cast<int>((shown >> shift) & 0xFF), static_cast<int>((logo >> shift) & 0xFF), 3)
                    << "at " << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

// --- the end of the run ----------------------------------------------------

uint32_t crc_of(const std::vector<uint8_t>& bytes) {
    return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

// A black frame as each stream carries it: RGB 0 with alpha 255, and
// BT.709 TV-range black (Y 16, Cb and Cr 128).
uint32_t black_master_frame() {
    std::vector<uint8_t> rgba(master_frame_bytes, 0);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0xFF;
    return crc_of(rgba);
}

uint32_t black_shared_frame() {
    std::vector<uint8_t> yuv(shared_frame_bytes, 128);
    std::fill(yuv.begin(), yuv.begin() + shared_width * shared_height, 16);
    return crc_of(yuv);
}

struct EndingCase {
    const char* name;
    std::vector<std::string> options;
    // Whether the cursor blinks on at the retrace that shows the text screen
    // the run left: that screen is then the one DOS had at power-on.
    bool cursor_on_at_the_end;
};

std::ostream& operator<<(std::ostream& out, const EndingCase& c) { return out << c.name; }

class VideoEnding : public ::testing::TestWithParam<EndingCase> {};

// On the clock of the run's last retrace the program sets the palette's
// last value (black) and gives the text screen back; no retrace showed
// either. Each video ends on both, a frame each, after the last step of
// the fade (red level 1).
TEST_P(VideoEnding, BothVideosEndOnTheBlackCreditsThenTheTextScreenTheRunLeft) {
    TempDir sandbox;
    ASSERT_EQ(::mkdir((sandbox / "bin").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(DL07_FRAME_KEEPER, (sandbox / "bin/ffmpeg").c_str()), 0);
    std::vector<std::string> arguments = GetParam().options;
    arguments.push_back(sandbox / "out");
    Outcome run = run_capture(arguments, {"PATH=" + (sandbox / "bin") + ":/usr/bin:/bin"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const uint64_t last_retrace =
        static_cast<uint64_t>(std::floor(wav_seconds(sandbox / "out/dl07.wav") * retraces_per_second));

    StreamSummary master = read_summary(sandbox / "out/dl07.mkv");
    const size_t m = master.times.size();
    ASSERT_GE(m, 3u);
    EXPECT_NEAR(static_cast<double>(master.times[m - 3]), static_cast<double>(last_retrace), 1.0);
    EXPECT_EQ(master.times[m - 2], master.times[m - 3] + 1);
    EXPECT_EQ(master.times[m - 1], master.times[m - 3] + 2);
    EXPECT_NE(master.crcs[m - 3], black_master_frame()) << "the last step of the fade is not black";
    EXPECT_EQ(master.crcs[m - 2], black_master_frame()) << "the credits at black";
    EXPECT_EQ(master.crcs[m - 1], GetParam().cursor_on_at_the_end ? master.crcs.front() : black_master_frame())
        << "the text screen the run left";

    StreamSummary shared = read_summary(sandbox / "out/dl07.mp4");
    const size_t s = shared.times.size();
    ASSERT_GE(s, 3u);
    EXPECT_EQ(shared.times[s - 1], shared.times[s - 2] + 1) << "each of the two has a slot of its own";
    EXPECT_NE(shared.crcs[s - 3], black_shared_frame());
    EXPECT_EQ(shared.crcs[s - 2], black_shared_frame());
    EXPECT_EQ(shared.crcs[s - 1], GetParam().cursor_on_at_the_end ? shared.crcs.front() : black_shared_frame());
}

INSTANTIATE_TEST_SUITE_P(Runs, VideoEnding,
                         ::testing::Values(EndingCase{"whole_hold", {}, false},
                                           EndingCase{"hold_cut_short_by_a_key", {"--key-at", "13.5"}, true}),
                         [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tests::capture
