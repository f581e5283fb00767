// The files of a capture without its videos, for tests that compare
// captures: made into a folder of their own that is gone again afterwards.
#pragma once
#include <gtest/gtest.h>

#include "capture_support.h"

namespace tests::capture {

struct CapturedFiles {
    std::vector<uint8_t> wav, title, credits;
    std::string err;  // what the capture printed on standard error
};

// A failed capture fails the test.
inline CapturedFiles capture_without_video(const std::vector<std::string>& options) {
    TempDir out;
    std::vector<std::string> arguments = options;
    arguments.push_back("--no-video");
    arguments.push_back(out.path());
    Outcome run = run_capture(arguments);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return {read_bytes(out / "dl07.wav"), read_bytes(out / "title.png"), read_bytes(out / "credits.png"), run.err};
}

}  // namespace tests::capture
