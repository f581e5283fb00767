// Every way a capture can go wrong ends with one line on stderr, a non-zero
// exit code, and the output folder as it was: no file under a final name, no
// partial file, no folder it created.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "capture_support.h"

namespace capture_test {
namespace {

enum class Folder { missing, empty };

struct FailureCase {
    const char* name;
    std::vector<std::string> arguments;  // "{out}" stands for the output folder
    Folder folder;
    const char* fake_ffmpeg;  // a shell script body, or nullptr for the real PATH
    std::vector<std::string> environment;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

class CaptureFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CaptureFailure, SaysSoInOneLineAndLeavesNothing) {
    const FailureCase& c = GetParam();
    TempDir sandbox;
    std::string out = sandbox / "out";
    write_script(sandbox / "a-file", "not a folder\n");
    if (c.folder == Folder::empty) {
        ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    }
    std::vector<std::string> environment = c.environment;
    if (c.fake_ffmpeg != nullptr) {
        ASSERT_EQ(::mkdir((sandbox / "bin").c_str(), 0755), 0);
        write_script(sandbox / "bin/ffmpeg", std::string("#!/bin/sh\n") + c.fake_ffmpeg + "\n");
        environment.push_back("PATH=" + (sandbox / "bin") + ":/usr/bin:/bin");
    }
    std::vector<std::string> arguments;
    for (const std::string& a : c.arguments) {
        std::string argument = a;
        for (const auto& [mark, path] : {std::pair<std::string, std::string>{"{out}", out}, {"{file}", sandbox / "a-file"}})
            if (size_t at = argument.find(mark); at != std::string::npos) argument.replace(at, mark.size(), path);
        arguments.push_back(argument);
    }

    Outcome run = run_capture(arguments, environment);
    EXPECT_NE(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("dl07-capture: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
    if (c.folder == Folder::missing) {
        EXPECT_FALSE(exists(out)) << "a folder the capture made stays behind";
    } else {
        std::vector<std::string> left = names_in(out);
        EXPECT_TRUE(left.empty()) << "left behind: " << left.front();
    }
}

const char* const dies_at_once = "echo 'Unknown encoder libx264' >&2; exit 1";
const char* const dies_at_the_end = "cat > /dev/null; echo 'Conversion failed!' >&2; exit 1";

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureFailure,
    ::testing::Values(
        FailureCase{"unknown_option", {"--frobnicate", "{out}"}, Folder::missing, nullptr, {}},
        FailureCase{"no_outdir", {"--no-video"}, Folder::missing, nullptr, {}},
        FailureCase{"two_outdirs", {"{out}", "{out}2"}, Folder::missing, nullptr, {}},
        FailureCase{"time_out_of_range", {"--time", "25:00:00.00", "{out}"}, Folder::missing, nullptr, {}},
        FailureCase{"time_not_a_time", {"--time", "noon", "{out}"}, Folder::missing, nullptr, {}},
        FailureCase{"time_without_value", {"{out}", "--time"}, Folder::missing, nullptr, {}},
        FailureCase{"time_short_field", {"--time=1:00:00.00", "{out}"}, Folder::missing, nullptr, {}},
        FailureCase{"key_negative", {"--key-at", "-1", "{out}"}, Folder::missing, nullptr, {}},
        FailureCase{"key_not_a_number", {"--key-at", "soon", "{out}"}, Folder::missing, nullptr, {}},
        FailureCase{"key_exponent", {"--key-at", "1e3", "{out}"}, Folder::missing, nullptr, {}},
        FailureCase{"key_past_time_limit", {"--key-at", "601", "{out}"}, Folder::missing, nullptr, {}},
        FailureCase{"key_without_value", {"{out}", "--key-at"}, Folder::missing, nullptr, {}},
        FailureCase{"scale_zero", {"--scale", "0", "{out}"}, Folder::missing, nullptr, {}},
        FailureCase{"scale_too_large", {"--scale", "17", "{out}"}, Folder::missing, nullptr, {}},
        FailureCase{"scale_not_whole", {"--scale", "2.5", "{out}"}, Folder::missing, nullptr, {}},
        FailureCase{"bad_speaker_setting", {"--no-video", "{out}"}, Folder::missing, nullptr, {"DL07_SPEAKER=loud"}},
        FailureCase{"outdir_is_a_file", {"--no-video", "{file}"}, Folder::missing, nullptr, {}},
        FailureCase{"outdir_under_a_file", {"--no-video", "{file}/out"}, Folder::missing, nullptr, {}},
        FailureCase{"outdir_parent_missing", {"--no-video", "{out}/deeper/still"}, Folder::missing, nullptr, {}},
        FailureCase{"outdir_read_only", {"--no-video", "/proc/dl07-capture-out"}, Folder::missing, nullptr, {}},
        FailureCase{"ffmpeg_fails_at_once", {"{out}"}, Folder::empty, dies_at_once, {}},
        FailureCase{"ffmpeg_fails_at_once_new_folder", {"{out}"}, Folder::missing, dies_at_once, {}},
        FailureCase{"ffmpeg_fails_at_the_end", {"{out}"}, Folder::empty, dies_at_the_end, {}},
        FailureCase{"ffmpeg_writes_nothing", {"{out}"}, Folder::empty, "cat > /dev/null", {}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(CaptureFailure, FfmpegsOwnWordsAreInTheLine) {
    TempDir sandbox;
    ASSERT_EQ(::mkdir((sandbox / "bin").c_str(), 0755), 0);
    write_script(sandbox / "bin/ffmpeg", std::string("#!/bin/sh\n") + dies_at_once + "\n");
    Outcome run = run_capture({sandbox / "out"}, {"PATH=" + (sandbox / "bin") + ":/usr/bin:/bin"});
    EXPECT_NE(run.err.find("Unknown encoder libx264"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("exit code 1"), std::string::npos) << run.err;
}

TEST(CaptureHelp, PrintsUsageAndSucceeds) {
    Outcome run = run_capture({"--help"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out.rfind("Usage: dl07-capture", 0), 0u) << run.out;
    for (const char* option : {"--time", "--key-at", "--scale", "--no-video", "--help"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    EXPECT_EQ(run.err, "");
}

TEST(CaptureWithoutFfmpeg, SaysTheVideoWasSkippedAndWritesTheRest) {
    TempDir sandbox;
    ASSERT_EQ(::mkdir((sandbox / "bin").c_str(), 0755), 0);
    Outcome run = run_capture({sandbox / "out"}, {"PATH=" + (sandbox / "bin")});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("skipped"), std::string::npos) << run.err;
    std::vector<std::string> names = names_in(sandbox / "out");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"credits.png", "dl07.wav", "title.png"}));
}

}  // namespace
}  // namespace capture_test

namespace capture_test {
namespace {

// Ctrl-C in the middle of the videos: the partial files go, and so does the
// folder the capture made.
TEST(CaptureInterrupted, RemovesWhatItWasWriting) {
    TempDir sandbox;
    ASSERT_EQ(::mkdir((sandbox / "bin").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(DL07_FRAME_KEEPER, (sandbox / "bin/ffmpeg").c_str()), 0);
    std::string path = "PATH=" + (sandbox / "bin") + ":/usr/bin:/bin", out = sandbox / "out";
    std::string err_path = sandbox / "stderr";
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::putenv(path.data());
        int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, STDERR_FILENO);
        ::execl(DL07_CAPTURE_PROGRAM, DL07_CAPTURE_PROGRAM, out.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait until ffmpeg has been started (its log is there), then interrupt.
    for (int i = 0; i < 2000 && !exists(out + "/.dl07.mkv.log.partial"); ++i) ::usleep(5000);
    EXPECT_TRUE(exists(out + "/.dl07.wav.partial"));
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    std::vector<uint8_t> err = read_bytes(err_path);
    std::string said(err.begin(), err.end());
    EXPECT_EQ(said, "dl07-capture: interrupted; nothing was written\n");
    EXPECT_FALSE(exists(out));
}

}  // namespace
}  // namespace capture_test
