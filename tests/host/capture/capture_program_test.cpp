// dl07-capture as a program: --help and --version, the settings it shares
// with dl07, a machine without ffmpeg, and a folder that holds an earlier
// capture.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "capture_support.h"

namespace tests::capture {
namespace {

// Starts the built dl07-capture as a child process and judges it by its exit code, its two output
// streams and the files it leaves. Where both programs must say the same, dl07 itself is run and
// the texts are compared after each program's own name. Temporary folders hold the output, and a
// PATH made up for the run decides whether ffmpeg is found and which one. Directory listings are
// sorted here because the order in which a folder yields its names is not fixed.
std::vector<std::string> sorted_names(const std::string& dir) {
    std::vector<std::string> names = names_in(dir);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CaptureHelp, PrintsUsageWithEveryOptionAndSucceeds) {
    Outcome run = run_capture({"--help"});
    EXPECT_EQ(run.exit_code, 0);
    // rfind with position 0 can match at the very start and nowhere else, which makes it a test
    // for a prefix.
    EXPECT_EQ(run.out.rfind("Usage: dl07-capture", 0), 0u) << run.out;
    for (const char* option : {"--time", "--key-at", "--scale", "--aspect", "--speaker", "--no-video",
                               "--encoder-timeout", "--help", "--version", "Exit status"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    EXPECT_EQ(run.err, "");
}

TEST(CaptureHelp, AFailedWriteOfTheHelpIsAnError) {
    if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    RunSettings settings;
    // The redirection needs a shell. With exec the capture takes the shell's place, so the exit
    // code comes straight from it. Each write to /dev/full fails with ENOSPC, and buffered output
    // may meet that error as late as the final flush, which therefore has to be checked as well.
    Outcome run = run_program("/bin/sh", {"-c", std::string("exec '") + DL07_CAPTURE_PROGRAM + "' --help > /dev/full"},
                              settings);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
}

std::string last_word_of_first_line(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    // If the line has no space, rfind gives npos, and adding 1 wraps to 0: the whole line is
    // returned.
    return line.substr(line.rfind(' ') + 1);
}

// The name and version in one line, then word for word what dl07 says after
// its own: the licence and the fonts' attribution the stills carry.
TEST(CaptureVersion, PrintsTheNameAndVersionThenTheLicenceAndAttributionAsDl07Does) {
    RunSettings settings;
    Outcome live = run_program(DL07_LIVE_PROGRAM, {"--version"}, settings);
    ASSERT_EQ(live.exit_code, 0) << live.err;
    // Skips dl07's first line, which carries its own name; what remains has to match the capture's
    // text byte for byte.
    const std::string told_after_the_name = live.out.substr(live.out.find('\n') + 1);
    ASSERT_NE(told_after_the_name.find("CC BY-SA"), std::string::npos) << live.out;
    for (const char* option : {"--version", "-V"}) {
        Outcome run = run_capture({option});
        EXPECT_EQ(run.exit_code, 0) << option;
        EXPECT_EQ(run.err, "") << option;
        size_t line_end = run.out.find('\n');
        ASSERT_NE(line_end, std::string::npos) << option;
        EXPECT_EQ(run.out.substr(0, line_end).rfind("dl07-capture (Dusk Lantern 07) ", 0), 0u) << run.out;
        EXPECT_EQ(last_word_of_first_line(run.out), last_word_of_first_line(live.out)) << "the same version as dl07's";
        EXPECT_EQ(run.out.substr(line_end + 1), told_after_the_name) << option;
    }
}

// The same bad value gets the same words from both programs.
TEST(CaptureSettings, ABadSettingIsRefusedInDl07sWordsWithExitCode2) {
    for (const char* setting : {"DL07_TIME=25:61:00.00", "DL07_SPEAKER=loud", "DL07_TIME=\x1b[31m"}) {
        Outcome capture = run_capture({"--no-video", "out-never-made"}, {setting});
        RunSettings settings;
        settings.environment = {setting, "DL07_VIDEO=none"};
        Outcome live = run_program(DL07_LIVE_PROGRAM, {}, settings);
        EXPECT_EQ(capture.exit_code, 2) << setting;
        EXPECT_EQ(live.exit_code, 2) << setting;
        // The two prefixes must be there before they are cut off: `dl07-capture: ` is 14
        // characters long and `dl07: ` is 6, and the rest of each message has to be equal.
        ASSERT_EQ(capture.err.rfind("dl07-capture: ", 0), 0u) << capture.err;
        ASSERT_EQ(live.err.rfind("dl07: ", 0), 0u) << live.err;
        EXPECT_EQ(capture.err.substr(14), live.err.substr(6)) << setting;
        // The settings are checked before the output folder is made, so a refused run leaves
        // nothing behind.
        EXPECT_FALSE(exists("out-never-made"));
    }
}

struct Files {
    std::vector<uint8_t> wav, title;
};

// The output folder lives no longer than this call. The files are read into the result before the
// TempDir goes out of scope, so callers compare bytes and not paths.
Files capture_with(const std::vector<std::string>& options, const std::vector<std::string>& environment) {
    TempDir out;
    std::vector<std::string> arguments = options;
    arguments.push_back("--no-video");
    arguments.push_back(out.path());
    Outcome run = run_capture(arguments, environment);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return {read_bytes(out / "dl07.wav"), read_bytes(out / "title.png")};
}

TEST(CaptureSettings, TheEnvironmentSteersWhatTheCommandLineLeavesOpen) {
    // The run without options or settings is the yardstick: a setting that takes effect must
    // differ from it, and an option that overrides the setting must bring back exactly its bytes.
    Files plain = capture_with({}, {});
    Files noon = capture_with({}, {"DL07_TIME=12:00:00.00"});
    Files raw = capture_with({}, {"DL07_SPEAKER=raw"});
    EXPECT_FALSE(noon.title == plain.title) << "DL07_TIME picks the art colour";
    EXPECT_FALSE(raw.wav == plain.wav) << "DL07_SPEAKER=raw leaves out the filter";
    // The command line wins.
    EXPECT_TRUE(capture_with({"--time", "00:00:00.00"}, {"DL07_TIME=12:00:00.00"}).title == plain.title);
    EXPECT_TRUE(capture_with({"--speaker", "filtered"}, {"DL07_SPEAKER=raw"}).wav == plain.wav);
    EXPECT_TRUE(capture_with({"--speaker", "raw"}, {}).wav == raw.wav);
}

TEST(CaptureWithoutFfmpeg, SaysTheVideoWasSkippedAndWritesTheRest) {
    TempDir sandbox;
    // An empty folder as the whole PATH means that no ffmpeg can be found, whatever the machine
    // has installed.
    ASSERT_EQ(::mkdir((sandbox / "bin").c_str(), 0755), 0);
    Outcome run = run_capture({sandbox / "out"}, {"PATH=" + (sandbox / "bin")});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // One newline, so exactly one line of notice and no other warnings.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("skipped"), std::string::npos) << run.err;
    EXPECT_EQ(sorted_names(sandbox / "out"), (std::vector<std::string>{"credits.png", "dl07.wav", "title.png"}));
}

// A folder with an earlier capture and a file of the user's own.
void lay_out_earlier_capture(const std::string& dir) {
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    // The first five are names a capture writes itself; notes.txt is not, and has to survive both
    // a successful and a failed run.
    for (const char* name : {"dl07.wav", "title.png", "credits.png", "dl07.mkv", "dl07.mp4", "notes.txt"})
        write_file(dir + "/" + name, std::string("earlier ") + name);
}

// Without videos, an earlier capture's videos would sit beside stills and
// sound they do not match; the new capture replaces the old one whole.
TEST(EarlierCapture, IsReplacedWholeVideosIncludedWhenTheVideosAreSkipped) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool ffmpeg_on_path;
    } cases[] = {{"no_video", {"--no-video"}, true}, {"no_ffmpeg", {}, false}};
    for (const Case& c : cases) {
        TempDir sandbox;
        ASSERT_EQ(::mkdir((sandbox / "bin").c_str(), 0755), 0);
        std::string out = sandbox / "out";
        lay_out_earlier_capture(out);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(out);
        // The first case leaves the system's PATH in place, so there the videos are missing
        // because of --no-video; in the second they are missing because the empty bin folder
        // offers no ffmpeg.
        Outcome run = run_capture(arguments, {c.ffmpeg_on_path ? "PATH=/usr/bin:/bin" : "PATH=" + (sandbox / "bin")});
        EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.err;
        EXPECT_EQ(sorted_names(out), (std::vector<std::string>{"credits.png", "dl07.wav", "notes.txt", "title.png"}))
            << c.name;
        // The name alone would not show a replacement, since the old file had it too; the content
        // has to be new.
        EXPECT_NE(read_text(out + "/dl07.wav"), "earlier dl07.wav") << c.name;
        EXPECT_EQ(read_text(out + "/notes.txt"), "earlier notes.txt") << c.name;
    }
}

TEST(EarlierCapture, StaysAsItWasWhenTheNewOneFails) {
    TempDir sandbox;
    ASSERT_EQ(::mkdir((sandbox / "bin").c_str(), 0755), 0);
    write_script(sandbox / "bin/ffmpeg", "#!/bin/sh\ncat > /dev/null; echo 'Conversion failed!' >&2; exit 1\n");
    std::string out = sandbox / "out";
    lay_out_earlier_capture(out);
    // The sandbox comes first so that its ffmpeg is the one found; the system folders follow
    // because the script needs cat.
    Outcome run = run_capture({out}, {"PATH=" + (sandbox / "bin") + ":/usr/bin:/bin"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(sorted_names(out),
              (std::vector<std::string>{"credits.png", "dl07.mkv", "dl07.mp4", "dl07.wav", "notes.txt", "title.png"}));
    // The right names are not enough: each file must still hold its earlier text, so a
    // half-finished capture may not have touched any of them.
    for (const char* name : {"dl07.wav", "title.png", "credits.png", "dl07.mkv", "dl07.mp4", "notes.txt"})
        EXPECT_EQ(read_text(out + "/" + name), std::string("earlier ") + name) << name;
}

}  // namespace
}  // namespace tests::capture
