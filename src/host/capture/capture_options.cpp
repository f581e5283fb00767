#include "host/capture/capture_options.h"

#include <cmath>
#include <cstring>

#include "host/settings.h"
#include "vpc/machine.h"

namespace capture {

namespace {

// The live front end's DL07_TIME setting reads the same notation; going
// through it keeps one definition of what a clock reading looks like.
bool parse_time(const std::string& text, pc::dos::TimeOfDay& time) {
    host::Settings settings;
    std::string ignored;
    auto lookup = [&](const char* name) { return std::strcmp(name, "DL07_TIME") == 0 ? text.c_str() : nullptr; };
    if (text.empty() || !host::read_settings(lookup, settings, ignored) || !settings.fixed_time) return false;
    time = *settings.fixed_time;
    return true;
}

// Seconds as plain decimal digits with an optional fraction: no sign, no
// exponent, nothing a typo could turn into a different moment.
bool parse_seconds(const std::string& text, double& seconds) {
    size_t digits = 0, point = 0, i = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && point == 0 && digits > 0) {
            point = i + 1;
        } else {
            return false;
        }
    }
    if (digits == 0 || point == text.size()) return false;
    seconds = std::strtod(text.c_str(), nullptr);
    return seconds <= latest_key_seconds;
}

bool parse_scale(const std::string& text, int& scale) {
    if (text.empty() || text.size() > 2) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > largest_scale) return false;
    scale = value;
    return true;
}

}  // namespace

const char* usage_text() {
    return "Usage: dl07-capture [options] OUTDIR\n"
           "Plays one run of Dusk Lantern 07 on the virtual PC at full speed and writes into OUTDIR:\n"
           "  dl07.wav     the speaker, 48 kHz 16-bit mono (DL07_SPEAKER=raw leaves out the small-speaker filter)\n"
           "  title.png    the title screen as the tune starts\n"
           "  credits.png  the credits at full red\n"
           "  dl07.mkv     lossless master: every retrace at 70.086 Hz, FFV1 + FLAC    (needs ffmpeg)\n"
           "  dl07.mp4     for sharing: 1440x1080 4:3 at 60 fps, H.264 + AAC          (needs ffmpeg)\n"
           "Options:\n"
           "  --time HH:MM:SS.cc  the DOS clock reading at start, which picks the art colour (default 00:00:00.00)\n"
           "  --key-at SECONDS    press a key this many seconds into the run (may be given more than once)\n"
           "  --scale N           blow the PNG stills up N times, 1 to 16 (default 1: 720x400 text, 320x200 graphics)\n"
           "  --no-video          write only the sound and the stills\n"
           "  --help              show this text\n"
           "Two captures with the same options give the same WAV and PNG bytes.\n";
}

Request parse_options(const std::vector<std::string>& arguments, CaptureOptions& options, std::string& error) {
    auto bad = [&](const std::string& why) {
        error = why + " (dl07-capture --help tells the options)";
        return Request::bad_usage;
    };
    bool have_dir = false, options_ended = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--" && !options_ended) {
            options_ended = true;
            continue;
        }
        if (options_ended) {
            if (have_dir) return bad("only one OUTDIR may be given, not both " + options.out_dir + " and " + argument);
            options.out_dir = argument;
            have_dir = true;
            continue;
        }
        std::string name = argument, value;
        bool inline_value = false;
        if (argument.rfind("--", 0) == 0) {
            size_t equals = argument.find('=');
            if (equals != std::string::npos) {
                name = argument.substr(0, equals);
                value = argument.substr(equals + 1);
                inline_value = true;
            }
        }
        auto take_value = [&]() {
            if (inline_value) return true;
            if (i + 1 >= arguments.size()) return false;
            value = arguments[++i];
            return true;
        };
        if (name == "--help" || name == "-h") {
            return Request::help;
        } else if (name == "--no-video" && !inline_value) {
            options.video = false;
        } else if (name == "--time") {
            if (!take_value()) return bad("--time needs a clock reading, e.g. --time 12:00:00.00");
            if (!parse_time(value, options.time_of_day))
                return bad("--time " + value + " is not a time of day; use HH:MM:SS.cc, e.g. 12:00:00.00");
        } else if (name == "--key-at") {
            double seconds = 0;
            if (!take_value()) return bad("--key-at needs a number of seconds, e.g. --key-at 13.5");
            if (!parse_seconds(value, seconds))
                return bad("--key-at " + value + " is not a moment of the run; use seconds from 0 to 600, e.g. 13.5");
            options.key_clocks.push_back(static_cast<uint64_t>(std::llround(seconds * vpc::clock_hz)));
        } else if (name == "--scale") {
            if (!take_value()) return bad("--scale needs a whole number from 1 to 16");
            if (!parse_scale(value, options.scale)) return bad("--scale " + value + " is not a whole number from 1 to 16");
        } else if (argument.size() > 1 && argument[0] == '-') {
            return bad("unknown option " + argument);
        } else if (have_dir) {
            return bad("only one OUTDIR may be given, not both " + options.out_dir + " and " + argument);
        } else {
            options.out_dir = argument;
            have_dir = true;
        }
    }
    if (!have_dir) return bad("no OUTDIR given");
    return Request::capture;
}

}  // namespace capture
