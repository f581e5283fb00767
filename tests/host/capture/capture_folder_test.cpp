// The folder a capture writes into, at every moment of the capture: a second
// capture started beside it is turned away without touching anything, and a
// kill -9 leaves one capture whole (the earlier or the new one, at the latest
// once the next capture has started), every video in it decoding cleanly.
// DL07_CAPTURE_PAUSE_AT_STEP stops the capture before each of its steps
// in turn: every file made, named or removed, the journal, the lock, and each
// encoder's start and end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>

#include "capture_support.h"

namespace tests::capture {
namespace {

// No capture has this many steps; a run still stopping past it is a fault.
constexpr int most_steps = 200;

std::vector<std::string> with_folder(std::vector<std::string> options, const std::string& dir) {
    options.push_back(dir);
    return options;
}

// A capture made with Debian's ffmpeg into a folder of its own, what it holds
// checked: the capture's files only, every video decoding cleanly.
FolderContents reference_capture(const std::vector<std::string>& options) {
    TempDir out;
    Outcome run = run_capture(with_folder(options, out.path()), real_ffmpeg);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    for (const char* video : {"dl07.mkv", "dl07.mp4"}) {
        std::string said;
        if (exists(out / video)) {
            EXPECT_TRUE(decodes_cleanly(out / video, said)) << video << ": " << said;
        }
    }
    return contents_of(out.path());
}

RunSettings pausing_at(int step) {
    RunSettings settings;
    settings.environment = {"PATH=/usr/bin:/bin", "DL07_CAPTURE_PAUSE_AT_STEP=" + std::to_string(step)};
    return settings;
}

std::string names_of(const FolderContents& contents) {
    std::string names;
    for (const auto& entry : contents) names += " " + entry.first;
    return names;
}

class CaptureFolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (!exists(debian_ffmpeg)) GTEST_SKIP() << "Debian's ffmpeg is not installed";
    }
};

// `dl07-capture D & dl07-capture --time 12:00:00.00 D`, at every step of the first.
TEST_F(CaptureFolder, ASecondCaptureIsTurnedAwayAtEveryStepOfTheFirstWhichFinishesWhole) {
    const FolderContents first_alone = reference_capture({});
    ASSERT_EQ(names_of(first_alone), " credits.png dl07.mkv dl07.mp4 dl07.wav title.png");
    int step = 1;
    for (; step <= most_steps; ++step) {
        SCOPED_TRACE("the first capture stopped before its step " + std::to_string(step));
        TempDir sandbox;
        const std::string dir = sandbox / "out";
        RunSettings paused = pausing_at(step);
        RunningCapture first({dir}, paused, sandbox / "first.err");
        int exit_code = -1;
        RunningCapture::State state = first.wait_paused_or_ended(std::chrono::seconds(120), exit_code);
        ASSERT_NE(state, RunningCapture::State::running) << "the first capture neither stopped nor ended";
        if (state == RunningCapture::State::ended) {
            ASSERT_EQ(exit_code, 0) << read_text(sandbox / "first.err");
            break;
        }
        const FolderContents before = state_of(dir);
        RunSettings second_settings;
        second_settings.environment = real_ffmpeg;
        second_settings.timeout = std::chrono::seconds(60);
        Outcome second = run_capture({"--time", "12:00:00.00", dir}, second_settings);
        EXPECT_EQ(second.exit_code, 1);
        EXPECT_EQ(second.err, "dl07-capture: another dl07-capture (pid " + std::to_string(first.pid()) +
                                  ") is writing into " + dir + "\n");
        EXPECT_EQ(second.out, "");
        EXPECT_TRUE(state_of(dir) == before) << "the second capture touched the folder";

        first.resume();
        ASSERT_TRUE(first.wait(std::chrono::seconds(120), exit_code)) << "the first capture did not finish";
        EXPECT_EQ(exit_code, 0) << read_text(sandbox / "first.err");
        FolderContents after = contents_of(dir);
        EXPECT_TRUE(after == first_alone) << "the first capture's folder holds" << names_of(after);
    }
    EXPECT_GT(step, 20) << "fewer steps than files, encoders and renames";
    EXPECT_LE(step, most_steps);
}

struct KillCase {
    const char* name;
    std::vector<std::string> earlier, newer;  // the options of the two captures
};

std::ostream& operator<<(std::ostream& out, const KillCase& c) { return out << c.name; }

class CaptureKilledAtEveryStep : public CaptureFolder, public ::testing::WithParamInterface<KillCase> {};

TEST_P(CaptureKilledAtEveryStep, LeavesOneCaptureWholeOnceTheNextCaptureHasStarted) {
    const FolderContents earlier = reference_capture(GetParam().earlier), newer = reference_capture(GetParam().newer);
    // Every file differs, so that a mix of the two shows.
    for (const auto& [name, bytes] : earlier)
        ASSERT_TRUE(newer.count(name) == 0 || newer.at(name) != bytes) << name << " is the same in both captures";
    bool newer_committed = false;
    int step = 1;
    for (; step <= most_steps; ++step) {
        SCOPED_TRACE("killed before its step " + std::to_string(step));
        TempDir sandbox;
        const std::string dir = sandbox / "out";
        lay_out(dir, earlier);
        RunSettings paused = pausing_at(step);
        RunningCapture capture(with_folder(GetParam().newer, dir), paused, sandbox / "err");
        int exit_code = -1;
        RunningCapture::State state = capture.wait_paused_or_ended(std::chrono::seconds(120), exit_code);
        ASSERT_NE(state, RunningCapture::State::running);
        if (state == RunningCapture::State::ended) {
            ASSERT_EQ(exit_code, 0) << read_text(sandbox / "err");
            EXPECT_TRUE(contents_of(dir) == newer) << "the folder holds" << names_of(contents_of(dir));
            break;
        }
        ::kill(capture.pid(), SIGKILL);
        ASSERT_TRUE(capture.wait(std::chrono::seconds(10), exit_code));

        // Right after the kill, each file of a capture is the earlier one's
        // or the new one's; a mix only with the journal that says how it ends.
        FolderContents left = contents_of(dir);
        bool some_earlier = false, some_newer = false;
        for (const char* name : {"dl07.wav", "title.png", "credits.png", "dl07.mkv", "dl07.mp4"}) {
            if (left.count(name) == 0) {
                some_newer = some_newer || newer.count(name) == 0;
                continue;
            }
            bool is_earlier = earlier.count(name) != 0 && left[name] == earlier.at(name);
            bool is_newer = newer.count(name) != 0 && left[name] == newer.at(name);
            EXPECT_TRUE(is_earlier || is_newer) << name << " is of neither capture";
            some_earlier = some_earlier || is_earlier;
            some_newer = some_newer || is_newer;
        }
        if (some_earlier && some_newer) {
            EXPECT_EQ(left.count(".dl07-capture.journal"), 1u) << "a mix without a journal";
        }

        // The next capture (one whose encoder fails at once, so that it leaves
        // the folder as it found it) first finishes or clears what was left.
        ASSERT_EQ(::mkdir((sandbox / "bin").c_str(), 0755), 0);
        write_script(sandbox / "bin/ffmpeg", "#!/bin/sh\necho 'Unknown encoder libx264' >&2\nexit 1\n");
        Outcome next = run_capture({dir}, {"PATH=" + (sandbox / "bin") + ":/usr/bin:/bin"});
        EXPECT_EQ(next.exit_code, 1) << next.err;
        EXPECT_NE(next.err.find("Unknown encoder libx264"), std::string::npos) << next.err;
        FolderContents now = contents_of(dir);
        bool whole_earlier = now == earlier, whole_newer = now == newer;
        EXPECT_TRUE(whole_earlier || whole_newer) << "the folder holds" << names_of(now);
        if (whole_newer) newer_committed = true;
        if (newer_committed) {
            EXPECT_TRUE(whole_newer) << "a commit went back";
        }
    }
    EXPECT_TRUE(newer_committed) << "no kill came after the commit";
    EXPECT_LE(step, most_steps);
}

INSTANTIATE_TEST_SUITE_P(
    Captures, CaptureKilledAtEveryStep,
    ::testing::Values(KillCase{"videos_over_videos", {"--time", "12:00:00.00", "--speaker", "raw", "--scale", "2"}, {}},
                      KillCase{"no_videos_over_videos",
                               {"--time", "12:00:00.00", "--speaker", "raw", "--scale", "2"},
                               {"--no-video"}}),
    [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

// Killed while its encoders ran, a capture leaves their files under
// temporary names; the next capture removes them whatever its options, and
// an earlier version's fixed temporary names too.
TEST(CaptureKilled, WhatItLeftUnderTemporaryNamesGoesWithTheNextCaptureWhateverItsOptions) {
    TempDir sandbox;
    const std::string dir = sandbox / "out";
    ASSERT_EQ(::mkdir((sandbox / "bin").c_str(), 0755), 0);
    write_script(sandbox / "bin/ffmpeg", "#!/bin/sh\necho $$ >> '" + (sandbox / "pids") + "'\nexec sleep 60\n");
    RunSettings settings;
    settings.environment = {"PATH=" + (sandbox / "bin") + ":/usr/bin:/bin"};
    RunningCapture capture({dir}, settings, "/dev/null");
    auto encoders_started = [&] { return pids_in(sandbox / "pids").size() >= 3; };
    ASSERT_TRUE(wait_until(encoders_started, std::chrono::seconds(60))) << "the encoders never started";
    ::kill(capture.pid(), SIGKILL);
    int exit_code = -1;
    ASSERT_TRUE(capture.wait(std::chrono::seconds(10), exit_code));
    for (const char* name : {"dl07.wav", "dl07.mkv", "dl07.mp4-picture", "dl07.mp4-sound"})
        ASSERT_TRUE(holds_temporary_of(dir, name)) << name;
    for (const char* name : {".dl07.wav.partial", ".dl07.mkv.partial", ".dl07.mp4-picture.partial",
                             ".dl07.mp4-sound.partial", ".dl07-capture-probe.partial"})
        write_file(dir + "/" + name, "left by an earlier version");
    write_file(dir + "/notes.txt", "the user's own");

    Outcome next = run_capture({"--no-video", dir});
    EXPECT_EQ(next.exit_code, 0) << next.err;
    std::vector<std::string> names = names_in(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"credits.png", "dl07.wav", "notes.txt", "title.png"}));
}

}  // namespace
}  // namespace tests::capture
