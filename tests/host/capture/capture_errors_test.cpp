// Every way a capture can go wrong ends with one line on stderr that says
// why, the exit code the help lists, no encoder left running, and the output
// folder as it was: no file under a final name, no partial file, no folder
// it created.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "capture_support.h"

namespace tests::capture {
namespace {

// The state of the output folder before the run, and the state it must be back in afterwards.
enum class Folder { missing, empty };

// One way to fail. The test builds the sandbox from these fields, runs the capture once and
// compares what it says and leaves behind.
struct FailureCase {
    // Also the name of the test, so it must be unique and made of letters, digits and underscores.
    const char* name;
    std::vector<std::string> arguments;  // "{out}" stands for the output folder, "{file}" for a plain file
    Folder folder;
    const char* fake_ffmpeg;  // a shell script body, or nullptr for the real PATH
    std::vector<std::string> environment;
    int exit_code;
    const char* said;  // part of the line
};

// googletest prints a failing parameter with this; it has to be in the namespace of the struct to
// be found.
std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

struct StopCase;
std::ostream& operator<<(std::ostream& out, const StopCase& c);

// A stand-in ffmpeg: notes its process id, then does what the case says.
void install_fake_ffmpeg(const TempDir& sandbox, const std::string& body) {
    ASSERT_EQ(::mkdir((sandbox / "bin").c_str(), 0755), 0);
    // The pid is appended, since one capture starts several encoders. A body that uses exec keeps
    // that pid, so the noted number stays the right one to look for. The eval line fetches the
    // last argument, the output name, and strips its prefix: file:/tmp/a.mkv becomes /tmp/a.mkv,
    // which a body can use as $out.
    write_script(sandbox / "bin/ffmpeg", "#!/bin/sh\necho $$ >> '" + (sandbox / "pids") + "'\n" +
                                             "out=$(eval echo \\${$#}); out=${out#file:}\n" + body + "\n");
}

std::vector<pid_t> fake_ffmpeg_pids(const TempDir& sandbox) { return pids_in(sandbox / "pids"); }

// Waits up to five seconds for each noted process, because an encoder that was just told to stop
// may need a moment to disappear.
void expect_no_fake_left(const TempDir& sandbox) {
    for (pid_t pid : fake_ffmpeg_pids(sandbox))
        EXPECT_TRUE(wait_until([&] { return !process_alive(pid); }, std::chrono::seconds(5)))
            << "the stand-in ffmpeg " << pid << " is still running";
}

class CaptureFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CaptureFailure, SaysWhyInOneLineAndLeavesNothing) {
    const FailureCase& c = GetParam();
    TempDir sandbox;
    std::string out = sandbox / "out";
    write_file(sandbox / "a-file", "not a folder\n");
    // For a missing folder nothing is made here, so one that exists after the run can only come
    // from the capture.
    if (c.folder == Folder::empty) {
        ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    }
    std::vector<std::string> environment = c.environment;
    if (c.fake_ffmpeg != nullptr) {
        install_fake_ffmpeg(sandbox, c.fake_ffmpeg);
        environment.push_back("PATH=" + (sandbox / "bin") + ":/usr/bin:/bin");
    }
    std::vector<std::string> arguments;
    for (const std::string& a : c.arguments) {
        // Works on a copy, since the case is const. The mark may be part of an argument: {out}2
        // becomes a second folder name beside the first, and {file}/out a path below a plain file.
        std::string argument = a;
        for (const auto& [mark, path] :
             {std::pair<std::string, std::string>{"{out}", out}, {"{file}", sandbox / "a-file"}})
            if (size_t at = argument.find(mark); at != std::string::npos) argument.replace(at, mark.size(), path);
        arguments.push_back(argument);
    }

    RunSettings settings;
    settings.environment = environment;
    // Far above the one second of quick_timeout, so a capture that reaches this limit has missed
    // its own.
    settings.timeout = std::chrono::seconds(60);
    Outcome run = run_capture(arguments, settings);
    EXPECT_FALSE(run.timed_out) << "the capture hung";
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_EQ(run.out, "");
    // One newline here, the prefix at the start and a newline at the end together mean exactly one
    // whole line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(run.err.rfind("dl07-capture: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    // Must stop the test when nothing was said, because back() on an empty string is undefined.
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.back(), '\n');
    if (c.folder == Folder::missing) {
        EXPECT_FALSE(exists(out)) << "a folder the capture made stays behind";
    } else {
        std::vector<std::string> left = names_in(out);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(left.empty()) << "left behind: " << left.front();
    }
    expect_no_fake_left(sandbox);
}

// Ends without reading a frame, so the capture may still be writing when its encoder is gone; the
// reason it gives must be ffmpeg's all the same.
const char* const dies_at_once = "echo 'Unknown encoder libx264' >&2; exit 1";
// Takes in every frame first, so the failure shows only in the exit code after the input is
// closed.
const char* const dies_at_the_end = "cat > /dev/null; echo 'Conversion failed!' >&2; exit 1";
// Takes part of the frames, writes a stub of a file and says all is well.
const char* const stops_early = "head -c 100000 > /dev/null; printf 0123456789 > \"$out\"; exit 0";
// No disk fills here; only ffmpeg's message is imitated, and it must reach the user.
const char* const disk_fills = "cat > /dev/null; echo 'Error writing trailer: No space left on device' >&2; exit 1";
// Stops reading its frames; the other steps go well.
const char* const hangs = "case \"$*\" in *pipe:0*) exec sleep 60;; esac; : > \"$out\"";
// Reads all its input and then stays, so the wait for the encoder's end runs out, not the wait for
// it to take a frame.
const char* const hangs_at_the_end = "cat > /dev/null; exec sleep 60";
// One second instead of the default, so the cases with a hanging encoder end soon.
const std::string quick_timeout = "--encoder-timeout=1";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureFailure,
    ::testing::Values(
        FailureCase{"unknown_option", {"--frobnicate", "{out}"}, Folder::missing, nullptr, {}, 2, "unknown option --frobnicate"},
        FailureCase{"no_outdir", {"--no-video"}, Folder::missing, nullptr, {}, 2, "no OUTDIR"},
        FailureCase{"two_outdirs", {"{out}", "{out}2"}, Folder::missing, nullptr, {}, 2, "only one OUTDIR"},
        FailureCase{"time_out_of_range", {"--time", "25:00:00.00", "{out}"}, Folder::missing, nullptr, {}, 2, "not a time of day"},
        FailureCase{"time_not_a_time", {"--time", "noon", "{out}"}, Folder::missing, nullptr, {}, 2, "not a time of day"},
        FailureCase{"time_without_value", {"{out}", "--time"}, Folder::missing, nullptr, {}, 2, "--time needs a value"},
        FailureCase{"time_short_field", {"--time=1:00:00.00", "{out}"}, Folder::missing, nullptr, {}, 2, "not a time of day"},
        FailureCase{"key_negative", {"--key-at", "-1", "{out}"}, Folder::missing, nullptr, {}, 2, "not a moment"},
        FailureCase{"key_not_a_number", {"--key-at", "soon", "{out}"}, Folder::missing, nullptr, {}, 2, "not a moment"},
        FailureCase{"key_exponent", {"--key-at", "1e3", "{out}"}, Folder::missing, nullptr, {}, 2, "not a moment"},
        FailureCase{"key_past_time_limit", {"--key-at", "601", "{out}"}, Folder::missing, nullptr, {}, 2, "not a moment"},
        FailureCase{"key_without_value", {"{out}", "--key-at"}, Folder::missing, nullptr, {}, 2, "--key-at needs a value"},
        FailureCase{"scale_zero", {"--scale", "0", "{out}"}, Folder::missing, nullptr, {}, 2, "from 1 to 16"},
        FailureCase{"scale_too_large", {"--scale", "17", "{out}"}, Folder::missing, nullptr, {}, 2, "from 1 to 16"},
        FailureCase{"scale_not_whole", {"--scale", "2.5", "{out}"}, Folder::missing, nullptr, {}, 2, "from 1 to 16"},
        FailureCase{"aspect_unknown", {"--aspect", "wide", "{out}"}, Folder::missing, nullptr, {}, 2, "use 4:3 or square"},
        FailureCase{"speaker_unknown", {"--speaker", "loud", "{out}"}, Folder::missing, nullptr, {}, 2, "use filtered or raw"},
        FailureCase{"bad_speaker_setting", {"--no-video", "{out}"}, Folder::missing, nullptr, {"DL07_SPEAKER=loud"}, 2,
                    "DL07_SPEAKER=loud"},
        FailureCase{"bad_time_setting", {"--no-video", "{out}"}, Folder::missing, nullptr, {"DL07_TIME=noon"}, 2,
                    "DL07_TIME=noon"},
        FailureCase{"outdir_is_a_file", {"--no-video", "{file}"}, Folder::missing, nullptr, {}, 1, "not a folder"},
        FailureCase{"outdir_under_a_file", {"--no-video", "{file}/out"}, Folder::missing, nullptr, {}, 1, "Not a directory"},
        FailureCase{"outdir_parent_missing", {"--no-video", "{out}/deeper/still"}, Folder::missing, nullptr, {}, 1,
                    "No such file or directory"},
        FailureCase{"outdir_read_only", {"--no-video", "/proc/dl07-capture-out"}, Folder::missing, nullptr, {}, 1,
                    "cannot create the folder"},
        FailureCase{"ffmpeg_fails_at_once", {"{out}"}, Folder::empty, dies_at_once, {}, 1, "Unknown encoder libx264"},
        FailureCase{"ffmpeg_fails_at_once_new_folder", {"{out}"}, Folder::missing, dies_at_once, {}, 1, "exit code 1"},
        FailureCase{"ffmpeg_fails_at_the_end", {"{out}"}, Folder::empty, dies_at_the_end, {}, 1, "Conversion failed!"},
        FailureCase{"ffmpeg_writes_nothing", {"{out}"}, Folder::empty, "cat > /dev/null", {}, 1, "without writing"},
        FailureCase{"ffmpeg_takes_part_and_says_done", {"{out}"}, Folder::empty, stops_early, {}, 1, "after taking"},
        FailureCase{"ffmpeg_finds_the_disk_full", {"{out}"}, Folder::empty, disk_fills, {}, 1, "No space left on device"},
        FailureCase{"ffmpeg_hangs", {quick_timeout, "{out}"}, Folder::empty, hangs, {}, 1, "took in nothing for 1 s"},
        FailureCase{"ffmpeg_hangs_at_the_end", {quick_timeout, "{out}"}, Folder::empty, hangs_at_the_end, {}, 1,
                    "did not finish within 1 s"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(CaptureFailure, FfmpegsOwnLastWordsAndHowItEndedAreInTheLine) {
    TempDir sandbox;
    // The last line on stderr is only blanks, so the message has to come from the line before it,
    // and the first complaint must not stand between the exit code and that line.
    install_fake_ffmpeg(sandbox,
                        "echo 'first complaint' >&2; echo 'Unknown encoder libx264' >&2; echo '  ' >&2; exit 3");
    Outcome run = run_capture({sandbox / "out"}, {"PATH=" + (sandbox / "bin") + ":/usr/bin:/bin"});
    EXPECT_NE(run.err.find("ffmpeg failed (exit code 3): Unknown encoder libx264\n"), std::string::npos) << run.err;
}

TEST(CaptureFailure, AValueWithEscapeCodesNeverReachesTheTerminalRaw) {
    // The value is no valid scale, so the capture refuses it with exit code 2. The message may
    // describe the value but must not contain the escape byte itself, which a terminal would obey.
    Outcome run = run_capture({"--scale", "\x1b[2J\x1b[31m", "out"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
}

// --- stop signals, in the longest wait there is: an encoder that hangs ----

struct StopCase {
    int signal;
    // 128 plus the signal number, as shells report it: SIGINT is 2 and gives 130, SIGTERM is 15
    // and gives 143, SIGHUP is 1 and gives 129.
    int exit_code;
    const char* said;
};

std::ostream& operator<<(std::ostream& out, const StopCase& c) { return out << "signal " << c.signal; }

class CaptureStopped : public ::testing::TestWithParam<StopCase> {};

TEST_P(CaptureStopped, EndsAtOnceStopsTheEncodersAndRemovesWhatItWasWriting) {
    const StopCase& c = GetParam();
    TempDir sandbox;
    // Deaf to the signals itself, as a wedged encoder would be.
    install_fake_ffmpeg(sandbox, "trap '' INT TERM HUP; exec sleep 60");
    RunSettings settings;
    settings.environment = {"PATH=" + (sandbox / "bin") + ":/usr/bin:/bin"};
    // Started without waiting for its end, with stderr in a file that is read once the capture is
    // gone.
    RunningCapture capture({sandbox / "out"}, settings, sandbox / "stderr");
    // Two noted pids mean that both encoders are running, so the signal arrives in the middle of
    // the work and not during the start.
    ASSERT_TRUE(wait_until([&] { return fake_ffmpeg_pids(sandbox).size() >= 2; }, std::chrono::seconds(60)))
        << "the encoders never started";
    // Shows that there is something to clean up: without a temporary file at this point, the
    // missing folder below would prove little.
    EXPECT_TRUE(holds_temporary_of(sandbox / "out", "dl07.wav"));
    ::kill(capture.pid(), c.signal);
    int exit_code = -1;
    // Ten seconds are well short of the encoders' sleep of 60, so a capture that merely waits for
    // them fails here.
    ASSERT_TRUE(capture.wait(std::chrono::seconds(10), exit_code)) << "the capture did not stop";
    EXPECT_EQ(exit_code, c.exit_code);
    // Compares all of stderr, so a second message, such as one about the killed encoders, would
    // fail the test.
    EXPECT_EQ(read_text(sandbox / "stderr"), std::string("dl07-capture: ") + c.said + "\n");
    EXPECT_FALSE(exists(sandbox / "out"));
    // An ignored signal stays ignored across exec, so the sleep is as deaf as the script was, and
    // a polite request from the capture would not end it.
    expect_no_fake_left(sandbox);
}

INSTANTIATE_TEST_SUITE_P(Signals, CaptureStopped,
                         ::testing::Values(StopCase{SIGINT, 130, "interrupted; nothing was written"},
                                           StopCase{SIGTERM, 143, "stopped by SIGTERM; nothing was written"},
                                           StopCase{SIGHUP, 129, "stopped by SIGHUP; nothing was written"}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             // The tests are named by signal number, such as 15 for SIGTERM.
                             return std::to_string(info.param.signal);
                         });

// Ctrl-Z, then fg: the pause is the user's, not a stalled encoder's (the
// encoders, in groups of their own, went on and wait for frames).
TEST(CapturePaused, APauseLongerThanTheEncoderTimeoutIsNoStall) {
    TempDir sandbox;
    // exec puts the helper program in the script's place with the same arguments and the pid
    // already noted.
    install_fake_ffmpeg(sandbox, std::string("exec '") + DL07_FRAME_KEEPER + "' \"$@\"");
    RunSettings settings;
    settings.environment = {"PATH=" + (sandbox / "bin") + ":/usr/bin:/bin"};
    // The timeout is three seconds and the pause below six, so a capture that counted the stopped
    // time would report a stall.
    RunningCapture capture({"--encoder-timeout", "3", sandbox / "out"}, settings, sandbox / "stderr");
    ASSERT_TRUE(wait_until([&] { return fake_ffmpeg_pids(sandbox).size() >= 2; }, std::chrono::seconds(60)));
    ::kill(capture.pid(), SIGSTOP);
    // Twice the timeout: the pause itself is what is tried.
    struct timespec pause = {6, 0};
    nanosleep(&pause, nullptr);
    ::kill(capture.pid(), SIGCONT);
    int exit_code = -1;
    // After SIGCONT the capture has to finish as if nothing had happened: exit code 0 and a video
    // under its final name.
    ASSERT_TRUE(capture.wait(std::chrono::seconds(60), exit_code));
    EXPECT_EQ(exit_code, 0) << read_text(sandbox / "stderr");
    EXPECT_TRUE(exists(sandbox / "out/dl07.mp4"));
}

// Killed outright, the capture can clean nothing up, but its encoders go with it.
TEST(CaptureKilled, TakesItsEncodersAlong) {
    TempDir sandbox;
    // sleep does not read its input, so the closing of the pipe when the capture dies would not
    // end it; something else has to.
    install_fake_ffmpeg(sandbox, "exec sleep 60");
    RunSettings settings;
    settings.environment = {"PATH=" + (sandbox / "bin") + ":/usr/bin:/bin"};
    // What the capture says does not matter here, so stderr is thrown away.
    RunningCapture capture({sandbox / "out"}, settings, "/dev/null");
    ASSERT_TRUE(wait_until([&] { return fake_ffmpeg_pids(sandbox).size() >= 2; }, std::chrono::seconds(60)));
    ::kill(capture.pid(), SIGKILL);
    int exit_code = -1;
    ASSERT_TRUE(capture.wait(std::chrono::seconds(10), exit_code));
    // SIGKILL is 9, so the expected code is 137; any other would mean that the capture ended in
    // some other way first.
    EXPECT_EQ(exit_code, 128 + SIGKILL);
    expect_no_fake_left(sandbox);
}

}  // namespace
}  // namespace tests::capture
