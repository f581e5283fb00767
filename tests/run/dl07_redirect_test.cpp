/*
 * Runs the program through a shell with standard output sent to a file, then checks its exit code
 * and compares the file's bytes with the text the harness expects.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/program_harness.h"
#include "support/text_files.h"

namespace {

TEST(Dl07, RedirectedToAFileWritesTheTextsAndExitsWith0) {
    // TempDir is /tmp unless CTest says otherwise: the pid keeps two builds
    // tested at once from writing the same file.
    const std::string out = testing::TempDir() + "dl07_out." + std::to_string(::getpid()) + ".txt";
    // With both display variables unset and input from /dev/null, the run takes neither a display
    // name nor typed input from the session around it.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY DL07_VIDEO=none DL07_AUDIO=off " DL07_BINARY " > " +
                                out + " < /dev/null";
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // WEXITSTATUS means something only after a normal exit, so a failure here ends the test.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string bytes = tests::harness::read_file(out);
    EXPECT_EQ(bytes, tests::harness::whole_run_file_bytes());
    std::remove(out.c_str());
    RecordProperty("bytes", static_cast<int>(bytes.size()));
    RecordProperty("wall_milliseconds", static_cast<int>(seconds * 1000));
    std::printf("dl07 > file: %zu bytes in %.2f s\n", bytes.size(), seconds);
}

}  // namespace
