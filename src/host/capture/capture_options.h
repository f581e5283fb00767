// What a user asks of dl07-capture on its command line.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "pc/dos.h"

namespace capture {

// The clock reading when --time is not given: fixed, so a capture made
// anywhere at any hour shows the same art colour.
constexpr pc::dos::TimeOfDay default_time_of_day{0, 0, 0, 0};
constexpr int largest_scale = 16;
// A key press later than this would fall past the virtual PC's time limit.
constexpr double latest_key_seconds = 600;

struct CaptureOptions {
    std::string out_dir;
    pc::dos::TimeOfDay time_of_day = default_time_of_day;
    std::vector<uint64_t> key_clocks;  // virtual-PC clock of each key press, in order given
    int scale = 1;
    bool video = true;
};

enum class Request { capture, help, bad_usage };

// arguments excludes the program name. On bad_usage, `error` is one line.
Request parse_options(const std::vector<std::string>& arguments, CaptureOptions& options, std::string& error);

const char* usage_text();

}  // namespace capture
