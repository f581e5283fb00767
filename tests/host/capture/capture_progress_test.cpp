// On a terminal a capture shows how far the video has got, and clears the
// bar when it is done; off a terminal it is silent (the other tests check that).
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "capture_support.h"

namespace tests::capture {
namespace {

TEST(CaptureProgress, DrawsABarOnATerminalAndClearsIt) {
    TempDir sandbox;
    ASSERT_EQ(::mkdir((sandbox / "bin").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(DL07_FRAME_KEEPER, (sandbox / "bin/ffmpeg").c_str()), 0);
    std::string path = "PATH=" + (sandbox / "bin") + ":/usr/bin:/bin", out = sandbox / "out";

    int terminal = -1;
    pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::putenv(path.data());
        ::execl(DL07_CAPTURE_PROGRAM, DL07_CAPTURE_PROGRAM, out.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string shown;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EIO once the capture has closed the terminal
        shown.append(buffer, static_cast<size_t>(n));
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << shown;

    EXPECT_NE(shown.find("dl07-capture: [#"), std::string::npos) << shown;
    EXPECT_NE(shown.find("% "), std::string::npos) << shown;
    const std::string cleared = "\r\033[K";
    ASSERT_GE(shown.size(), cleared.size());
    EXPECT_EQ(shown.substr(shown.size() - cleared.size()), cleared) << "the bar stays on screen";
    EXPECT_TRUE(exists(out + "/dl07.mkv"));
}

}  // namespace
}  // namespace tests::capture
