// What a user asks of dl07-capture: its command line, then the DL07_*
// settings it shares with dl07 for what the command line leaves open.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "host/settings.h"
#include "pc/dos.h"

namespace host::capture {

// The clock reading when neither --time nor DL07_TIME gives one: fixed, so a
// capture made anywhere at any hour shows the same art colour.
constexpr pc::dos::TimeOfDay default_time_of_day{0, 0, 0, 0};
constexpr int largest_scale = 16;
// A key press later than this would fall past the virtual PC's time limit.
constexpr double latest_key_seconds = 600;
// An encoder that takes in nothing and does not finish for this long has hung.
constexpr int default_encoder_timeout_seconds = 30;
constexpr int longest_encoder_timeout_seconds = 3600;

struct CaptureOptions {
    std::string out_dir;
    // The catalogue's settings that the capture takes (host/settings.h):
    // --time, --aspect, --speaker, and from the environment what they leave open.
    host::Settings settings;
    std::vector<const host::Setting*> given;  // on the command line, which wins over the environment
    std::vector<uint64_t> key_clocks;         // virtual-PC clock of each key press, in order given
    int scale = 1;
    bool video = true;
    int encoder_timeout_seconds = default_encoder_timeout_seconds;

    pc::dos::TimeOfDay time_of_day() const { return settings.fixed_time.value_or(default_time_of_day); }
    bool given_on_command_line(const host::Setting& setting) const;
};

enum class Request { capture, help, version, bad_usage };

// `arguments` excludes the program name. On bad_usage, `error` is one line.
// Prints nothing and never ends the program, so anything may call it.
Request parse_options(const std::vector<std::string>& arguments, CaptureOptions& options, std::string& error);

// The settings the capture reads from the environment (DL07_TIME,
// DL07_SPEAKER), read as dl07 reads them, for what the command line did not
// set; false with dl07's one-line message for a bad value.
bool read_environment(const host::Lookup& lookup, CaptureOptions& options, std::string& error);

std::string usage_text();
std::string version_text();
// Every long option, without its dashes, in the order the help lists them.
std::vector<std::string> option_names();

}  // namespace host::capture
