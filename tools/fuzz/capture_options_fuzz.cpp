// libFuzzer target for dl07-capture's command line and the DL07_* settings
// it reads: whatever is typed, a capture is asked for only with
// every value in range, and a refusal is one line of text that shows as it
// is, of bounded length. Called again and again in one process, as getopt_long's
// state must allow.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/capture/capture_options.h"
#include "support/shown_text.h"
#include "vpc/machine.h"

namespace {

constexpr size_t most_arguments = 12;
// The longest refusal names two values (two OUTDIRs), each cut to 40 bytes
// that may each be shown as \xNN, between quotes, beside the message's own words.
constexpr size_t longest_message = 2 * (40 * 4 + 26) + 160;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "capture_options_fuzz: %s: %s\n", what, host::printable(detail).c_str());
    std::abort();
}

void check_refusal(const std::string& error) {
    if (error.empty() || error.size() > longest_message) fail("a refusal of the wrong length", error);
    if (!tests::harness::shows_as_text(error)) fail("a refusal holds a control character or invalid UTF-8", error);
}

void check_in_range(const host::capture::CaptureOptions& o) {
    if (o.out_dir.empty()) fail("a capture into no folder", "");
    if (o.scale < 1 || o.scale > host::capture::largest_scale) fail("a scale out of range", std::to_string(o.scale));
    if (o.encoder_timeout_seconds < 1 || o.encoder_timeout_seconds > host::capture::longest_encoder_timeout_seconds)
        fail("an encoder timeout out of range", std::to_string(o.encoder_timeout_seconds));
    const pc::dos::TimeOfDay t = o.time_of_day();
    if (t.hours > 23 || t.minutes > 59 || t.seconds > 59 || t.hundredths > 99) fail("a time out of the day", "");
    for (uint64_t clock : o.key_clocks)
        if (clock > static_cast<uint64_t>(host::capture::latest_key_seconds * vpc::clock_hz) + 1)
            fail("a key past the run", "");
}

}  // namespace

// The settings the capture reads from the environment, in the catalogue's
// order: the input's first values are theirs.
std::vector<std::string> variables() {
    std::vector<std::string> names;
    for (const host::Setting* setting : host::settings_catalogue())
        if (setting->read_by(host::capture_environment)) names.emplace_back(setting->variable);
    return names;
}

// The input: a value for each setting the capture reads from the
// environment, then the arguments after the program's name, all separated
// by zero bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::string> names = variables();
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < names.size() + most_arguments) parts.emplace_back();
        else parts.back() += static_cast<char>(data[i]);
    }
    parts.resize(std::max(parts.size(), names.size()));
    std::vector<std::string> arguments(parts.begin() + static_cast<std::ptrdiff_t>(names.size()), parts.end());

    host::capture::CaptureOptions options;
    std::string error;
    host::capture::Request request = host::capture::parse_options(arguments, options, error);
    if (request == host::capture::Request::bad_usage) {
        check_refusal(error);
        return 0;
    }
    if (request != host::capture::Request::capture) return 0;

    auto lookup = [&](const char* name) -> const char* {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return parts[i].c_str();
        return nullptr;
    };
    if (!host::capture::read_environment(lookup, options, error)) {
        check_refusal(error);
        return 0;
    }
    check_in_range(options);
    return 0;
}
