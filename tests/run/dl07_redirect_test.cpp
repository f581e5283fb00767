#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "intro/intro.h"

namespace {

std::string expected_file_bytes() {
    std::string bytes = "\r\n\r\n";
    for (int n = 0; n < 16; ++n) bytes.append(reinterpret_cast<const char*>(logo_rows[n]), 56);
    bytes += "\r\n\r\n\r\n" + std::string(30, ' ') + "\xF9 Dusk Lantern 07 \xF9\r\n";
    bytes += "Art By r4zk\r\nCoded By NeB\r\n";
    return bytes;
}

TEST(Dl07, RedirectedToAFileWritesTheTextsAndExitsWith0) {
    const std::string out = testing::TempDir() + "dl07_out.txt";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY DL07_VIDEO=none DL07_AUDIO=off " DL07_BINARY " > " +
                                out + " < /dev/null";
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream file(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, expected_file_bytes());
    RecordProperty("bytes", static_cast<int>(bytes.size()));
    RecordProperty("wall_milliseconds", static_cast<int>(seconds * 1000));
    std::printf("dl07 > file: %zu bytes in %.2f s\n", bytes.size(), seconds);
}

}  // namespace
