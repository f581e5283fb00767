// The frames an emulator session handed back (frames.tsv and its PNGs, as
// both session scripts write them), and the few pictures the checks look
// for among them.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "capture_support.h"

namespace tests::dos_check {

struct Frame {
    std::string file;
    double time_ms = 0;  // on the emulator's sound clock where it has one, else the wall clock
    double wall_ms = 0;  // since the session started
    tests::capture::Image image;
};

// Every frame in order; `error` says what could not be read.
std::vector<Frame> read_session_frames(const std::string& session_dir, std::string& error);

bool holds_colour(const tests::capture::Image& image, uint32_t rgb);

// How long frame `index` stayed up: until the next one, or 0 for the last.
double shown_ms(const std::vector<Frame>& frames, size_t index);

// The picture blown up by whole factors, brought back to `width` x `height`;
// empty if a block of it is not one colour or the factors are not whole.
tests::capture::Image shrink_to(const tests::capture::Image& image, int width, int height);

}  // namespace tests::dos_check
