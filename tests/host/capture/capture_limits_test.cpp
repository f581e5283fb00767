// A capture in a hostile process environment: a file-size limit, standard
// descriptors closed, an address-space limit. Each ends in one line that
// names the cause and the exit code the help lists, with the folder as it
// was and no encoder left, or in a whole capture.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "capture_support.h"

namespace tests::capture {
namespace {

// A folder with an earlier capture and a file of the user's own.
FolderContents earlier_capture() {
    FolderContents contents;
    for (const char* name : {"dl07.wav", "title.png", "credits.png", "dl07.mkv", "dl07.mp4", "notes.txt"})
        contents[name] = std::string("file earlier ") + name;
    return contents;
}

// `command` run by /bin/sh, the capture's path in it as "$capture".
Outcome run_in_shell(const std::string& command, const std::vector<std::string>& environment = {}) {
    RunSettings settings;
    settings.environment = environment;
    settings.environment.push_back(std::string("capture=") + DL07_CAPTURE_PROGRAM);
    settings.timeout = std::chrono::seconds(120);
    return run_program("/bin/sh", {"-c", command}, settings);
}

void expect_none_alive(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids)
        EXPECT_TRUE(wait_until([&] { return !process_alive(pid); }, std::chrono::seconds(5)))
            << "encoder " << pid << " lives on";
}

// --- a file-size limit (ulimit -f) ------------------------------------------

struct SizeLimitCase {
    const char* name;
    long bytes;
    const char* options;
    const char* said;
};

std::ostream& operator<<(std::ostream& out, const SizeLimitCase& c) { return out << c.name; }

class FileSizeLimit : public ::testing::TestWithParam<SizeLimitCase> {};

TEST_P(FileSizeLimit, IsToldInOneLineWithTheFolderAsItWas) {
    const SizeLimitCase& c = GetParam();
    if (!exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit";
    TempDir sandbox;
    const std::string dir = sandbox / "out";
    lay_out(dir, earlier_capture());
    const FolderContents before = contents_of(dir);
    // Its messages go through a pipe, as to a terminal: a file would be
    // under the limit too.
    Outcome shell = run_in_shell("(exec 2>&1; /usr/bin/prlimit --fsize=" + std::to_string(c.bytes) +
                                     " -- \"$capture\" " + c.options + " '" + dir + "'; echo \"exit code $?\") | cat",
                                 {"PATH=/usr/bin:/bin"});
    Outcome run;
    size_t code_at = shell.out.rfind("exit code ");
    ASSERT_NE(code_at, std::string::npos) << shell.out << shell.err;
    run.err = shell.out.substr(0, code_at);
    run.exit_code = std::stoi(shell.out.substr(code_at + 10));
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("dl07-capture: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_TRUE(contents_of(dir) == before) << "the folder changed";
}

// The sound is 1.5 MB, the master 2 MB, the shared copy 0.6 MB.
INSTANTIATE_TEST_SUITE_P(
    Limits, FileSizeLimit,
    ::testing::Values(SizeLimitCase{"no_file_at_all", 0, "--no-video", "dl07.wav: File too large"},
                      SizeLimitCase{"a_third_of_the_sound", 512000, "--no-video", "dl07.wav: File too large"},
                      SizeLimitCase{"a_third_of_the_sound_with_videos", 512000, "", "dl07.wav: File too large"},
                      SizeLimitCase{"the_sound_but_not_the_master", 1800000, "",
                                    "dl07.mkv: ffmpeg failed (stopped by SIGXFSZ)"}),
    [](const ::testing::TestParamInfo<SizeLimitCase>& info) { return std::string(info.param.name); });

// --- closed standard descriptors ------------------------------------------

struct ClosedCase {
    const char* name;
    const char* command;
    const char* said;
};

std::ostream& operator<<(std::ostream& out, const ClosedCase& c) { return out << c.name; }

class ClosedStandardOutput : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedStandardOutput, IsToldForWhatItIs) {
    Outcome run = run_in_shell(GetParam().command);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, std::string("dl07-capture: ") + GetParam().said + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ClosedStandardOutput,
    ::testing::Values(
        ClosedCase{"help", "exec \"$capture\" --help >&-", "cannot write to standard output: Bad file descriptor"},
        ClosedCase{"version", "exec \"$capture\" -V >&-", "cannot write to standard output: Bad file descriptor"},
        ClosedCase{"help_input_closed_too", "exec \"$capture\" --help <&- >&-",
                   "cannot write to standard output: Bad file descriptor"}),
    [](const ::testing::TestParamInfo<ClosedCase>& info) { return std::string(info.param.name); });

// Started with 0, 1 and 2 closed, the capture opens them on /dev/null before
// anything else, so that none of its files, pipes or signals takes their
// numbers: an encoder sees them so while it runs, and the files are those of
// a capture started as usual.
TEST(ClosedStandardDescriptors, AreOpenedOnDevNullBeforeAnythingElse) {
    TempDir sandbox;
    ASSERT_EQ(::mkdir((sandbox / "bin").c_str(), 0755), 0);
    write_script(sandbox / "bin/ffmpeg", "#!/bin/sh\nfor n in 0 1 2; do readlink /proc/$PPID/fd/$n; done >> '" +
                                             (sandbox / "seen") + "'\nexec '" + DL07_FRAME_KEEPER + "' \"$@\"\n");
    const std::string path = "PATH=" + (sandbox / "bin") + ":/usr/bin:/bin";
    Outcome usual = run_capture({sandbox / "usual"}, {path});
    ASSERT_EQ(usual.exit_code, 0) << usual.err;
    Outcome closed = run_in_shell("exec \"$capture\" '" + (sandbox / "closed") + "' <&- >&- 2>&-", {path});
    EXPECT_EQ(closed.exit_code, 0);
    std::istringstream seen(read_text(sandbox / "seen"));
    int lines = 0;
    for (std::string target; std::getline(seen, target); ++lines)
        if (lines >= 12) {
            EXPECT_EQ(target, "/dev/null") << "descriptor " << lines % 3 << " of the closed capture";
        }
    EXPECT_EQ(lines, 24) << "four encoders of each capture, three descriptors each";
    EXPECT_TRUE(contents_of(sandbox / "closed") == contents_of(sandbox / "usual"));
}

// --- an address-space limit (ulimit -v) --------------------------------------

struct MemoryCase {
    const char* name;
    const char* options;
};

std::ostream& operator<<(std::ostream& out, const MemoryCase& c) { return out << c.name; }

class MemoryLimit : public ::testing::TestWithParam<MemoryCase> {};

// From the smallest limit the program starts under up to one it succeeds
// under, every limit: the whole capture, or "out of memory" with the folder
// as it was and the encoders stopped. The stand-in encoders lift the limit
// for themselves, so that it is the capture that runs short.
TEST_P(MemoryLimit, EveryLimitGivesTheCaptureOrOneLineWithTheFolderAsItWas) {
    TempDir sandbox;
    ASSERT_EQ(::mkdir((sandbox / "bin").c_str(), 0755), 0);
    const std::string pids = sandbox / "pids";
    write_script(sandbox / "bin/ffmpeg", "#!/bin/sh\nulimit -S -v unlimited\necho $$ >> \"$DL07_TEST_PIDS\"\nexec '" +
                                             std::string(DL07_FRAME_KEEPER) + "' \"$@\"\n");
    const std::string dir = sandbox / "out";
    const FolderContents earlier = earlier_capture();
    int out_of_memory = 0, out_of_memory_with_encoders = 0;
    bool succeeded = false;
    constexpr long step_kb = 2048, largest_kb = 512 * 1024;
    for (long kb = step_kb; kb <= largest_kb && !succeeded; kb += step_kb) {
        SCOPED_TRACE("ulimit -v " + std::to_string(kb));
        ::unlink(pids.c_str());
        lay_out(dir, earlier);
        Outcome run = run_in_shell("ulimit -S -v " + std::to_string(kb) + " && exec \"$capture\" " +
                                       GetParam().options + " '" + dir + "'",
                                   {"PATH=" + (sandbox / "bin") + ":/usr/bin:/bin", "DL07_TEST_PIDS=" + pids});
        ASSERT_FALSE(run.timed_out);
        // Too little for the dynamic loader to map the program: not the capture's own doing.
        if (run.exit_code == 127 && out_of_memory == 0 &&
            run.err.find("error while loading shared libraries") != std::string::npos)
            continue;
        std::vector<pid_t> encoders = pids_in(pids);
        expect_none_alive(encoders);
        if (run.exit_code == 0) {
            succeeded = true;
            EXPECT_EQ(contents_of(dir).count("notes.txt"), 1u);
            EXPECT_NE(contents_of(dir)["dl07.wav"], earlier.at("dl07.wav"));
            break;
        }
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, "dl07-capture: out of memory\n");
        EXPECT_TRUE(contents_of(dir) == earlier) << "the folder changed";
        ++out_of_memory;
        if (!encoders.empty()) ++out_of_memory_with_encoders;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(out_of_memory, 0);
    EXPECT_TRUE(succeeded);
    if (std::string(GetParam().options).empty()) {
        EXPECT_GT(out_of_memory_with_encoders, 0) << "no limit ran short while the encoders ran";
    }
}

INSTANTIATE_TEST_SUITE_P(Captures, MemoryLimit,
                         ::testing::Values(MemoryCase{"sound_and_stills", "--no-video"}, MemoryCase{"with_videos", ""}),
                         [](const ::testing::TestParamInfo<MemoryCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tests::capture
