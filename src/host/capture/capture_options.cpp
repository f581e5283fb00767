/*
 * Turns the command line into a CaptureOptions and then fills what it left open from the
 * environment. parse_options() hands getopt_long a copy of the arguments, puts values through
 * strict parsers, and returns at the first error or at --help or --version; options read before
 * that stay written. read_environment() has to come second, because time_given and speaker_given,
 * set by the parser, decide which settings it looks up. getopt keeps its scan state in globals, so
 * two threads must not parse at once.
 */
#include "host/capture/capture_options.h"

#include <getopt.h>

#include <cmath>
#include <cstring>

#include "version.h"
#include "vpc/machine.h"

namespace capture {

namespace {

// A value as an error line shows it: dl07's own escaping, so that a stray
// escape sequence never reaches the terminal.
std::string shown(const std::string& value) { return host::printable(value); }

// The live front end's DL07_TIME setting reads the same notation; going
// through it keeps one definition of what a clock reading looks like.
bool parse_time(const std::string& text, pc::dos::TimeOfDay& time) {
    // The lookup answers DL07_TIME with the text and every other name with null. The message in
    // ignored goes unused, as the caller words its own for --time.
    host::Settings settings;
    std::string ignored;
    auto lookup = [&](const char* name) { return std::strcmp(name, "DL07_TIME") == 0 ? text.c_str() : nullptr; };
    // c_str() ends at the first NUL, so a text with one inside would be judged by its front part
    // only; it is refused before the lookup runs.
    if (text.empty() || text.find('\0') != std::string::npos || !host::read_settings(lookup, settings, ignored) ||
        !settings.fixed_time)
        return false;
    time = *settings.fixed_time;
    return true;
}

// Plain decimal digits with an optional fraction: no sign, no exponent,
// nothing a typo could turn into a different moment.
bool parse_decimal(const std::string& text, double& value) {
    // point holds the index just after the dot, or 0 while there is none. That one number refuses
    // a second dot and also a dot with nothing behind it: "13." has its dot at index 2, so point
    // is 3, equal to the size. "13.5" gives point 3 and size 4 and passes; ".5" fails in the loop,
    // as no digit precedes its dot.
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
    value = std::strtod(text.c_str(), nullptr);
    return true;
}

// Leaves value alone on failure. The limit of four characters keeps v at 9999 or less, so it
// cannot overflow, and it counts leading zeros: "0016" is 16, "00016" is refused. A largest above
// 9999 would need a longer limit.
bool parse_whole(const std::string& text, int largest, int& value) {
    if (text.empty() || text.size() > 4) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > largest) return false;
    value = v;
    return true;
}

// The ids start at 1000 to stay clear of the character codes getopt_long also returns, such as
// 'h', ':' and '?'. parse_options() relies on that gap when it takes an optopt below 256 for a
// short option.
enum OptionId { time_option = 1000, key_at_option, scale_option, aspect_option, speaker_option, no_video_option,
                encoder_timeout_option, help_option, version_option };

// The row of nulls ends getopt_long's search as well as the loops in name_of() and refusal().
const option long_options[] = {
    {"time", required_argument, nullptr, time_option},
    {"key-at", required_argument, nullptr, key_at_option},
    {"scale", required_argument, nullptr, scale_option},
    {"aspect", required_argument, nullptr, aspect_option},
    {"speaker", required_argument, nullptr, speaker_option},
    {"no-video", no_argument, nullptr, no_video_option},
    {"encoder-timeout", required_argument, nullptr, encoder_timeout_option},
    {"help", no_argument, nullptr, help_option},
    {"version", no_argument, nullptr, version_option},
    {nullptr, 0, nullptr, 0},
};

const char* name_of(int id) {
    for (const option* o = long_options; o->name != nullptr; ++o)
        if (o->val == id) return o->name;
    return "?";
}

// Why getopt_long refused `argument` (which it did not recognise): unknown,
// or a prefix of more than one option.
std::string refusal(const std::string& argument) {
    if (argument.rfind("--", 0) != 0) return "unknown option " + shown(argument);
    // Without an '=' find() gives npos, and npos - 2 still lies far beyond the end, so substr()
    // takes the whole rest. "--s=3" gives "s", which begins both scale and speaker and is reported
    // as ambiguous.
    std::string given = argument.substr(2, argument.find('=') - 2);
    std::string matches;
    int count = 0;
    for (const option* o = long_options; o->name != nullptr; ++o) {
        if (std::strncmp(o->name, given.c_str(), given.size()) != 0) continue;
        matches += (count++ == 0 ? "--" : ", --") + std::string(o->name);
    }
    if (count > 1) return "option " + shown(argument) + " is ambiguous (" + matches + ")";
    // A missing value arrives as ':' instead, so a single match here means a value on an option
    // that takes none, as in --no-video=1.
    if (count == 1) return "option " + shown(argument) + " takes no value";
    return "unknown option " + shown(argument);
}

}  // namespace

const char* usage_text() {
    // The bounds in this text (600, 16, 3600) and the default of 30 are typed out, as are the
    // bounds in parse_options()'s messages. A change to the constants in capture_options.h has to
    // be carried into both.
    return "Usage: dl07-capture [OPTION]... OUTDIR\n"
           "Plays one run of Dusk Lantern 07 on the virtual PC at full speed and writes into OUTDIR\n"
           "(made if missing; an earlier capture there is replaced whole, its videos included):\n"
           "  dl07.wav     the speaker, 48 kHz 16-bit mono\n"
           "  title.png    the title screen as the tune starts\n"
           "  credits.png  the credits at full red\n"
           "  dl07.mkv     lossless master: every retrace at 70.086 Hz, FFV1 + FLAC  (needs ffmpeg)\n"
           "  dl07.mp4     for sharing: 1440x1080 4:3 at 60 fps, H.264 + AAC        (needs ffmpeg)\n"
           "\n"
           "Options:\n"
           "  --time HH:MM:SS.cc       the DOS clock reading at start, which picks the art colour\n"
           "                           (default: DL07_TIME, else 00:00:00.00)\n"
           "  --key-at SECONDS         press a key this many seconds into the run, 0 to 600\n"
           "                           (may be given more than once)\n"
           "  --scale N                blow the PNG stills up N times, 1 to 16\n"
           "                           (default 1: 720x400 text, 320x200 graphics)\n"
           "  --aspect 4:3|square      the shape the stills ask viewers to show them in (default 4:3)\n"
           "  --speaker filtered|raw   the small speaker's sound, or the bare square wave\n"
           "                           (default: DL07_SPEAKER, else filtered)\n"
           "  --no-video               write only the sound and the stills\n"
           "  --encoder-timeout SECS   give up on an ffmpeg that takes in nothing and does not\n"
           "                           finish for this long, 1 to 3600 (default 30)\n"
           "  -h, --help               show this text and exit\n"
           "      --version            show the version and exit\n"
           "Put -- before an OUTDIR that starts with -. The same options always give the same files.\n"
           "\n"
           "Exit status:\n"
           "  0      the capture is written (without videos, and said so, when ffmpeg is missing)\n"
           "  1      the capture failed; OUTDIR is as it was\n"
           "  2      bad usage, or a bad DL07_TIME or DL07_SPEAKER; nothing was written\n"
           "  128+N  stopped by signal N (129 SIGHUP, 130 SIGINT, 143 SIGTERM); OUTDIR is as it was\n";
}

std::string version_text() { return std::string("dl07-capture ") + DL07_VERSION + "\n"; }

Request parse_options(const std::vector<std::string>& arguments, CaptureOptions& options, std::string& error) {
    auto bad = [&](const std::string& why) {
        error = why + " (dl07-capture --help tells the options)";
        return Request::bad_usage;
    };
    // getopt_long permutes its vector, so it gets copies of its own.
    std::vector<std::string> owned;
    owned.reserve(arguments.size() + 1);
    owned.emplace_back("dl07-capture");
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers are taken once owned is complete, since growing it could move the strings'
    // characters.
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(owned.size());

    // 0 restarts getopt's scan; opterr 0 keeps it from printing.
    optind = 0;
    opterr = 0;
    for (;;) {
        int id = getopt_long(argc, argv.data(), ":h", long_options, nullptr);
        if (id == -1) break;
        std::string value = optarg != nullptr ? optarg : "";
        // For a refused long option optind already points past it, so the argument before optind
        // is the one to quote.
        std::string given = optind > 0 && optind <= argc ? argv[static_cast<size_t>(optind - 1)] : "";
        switch (id) {
        // As GNU programs do: the first of these ends the reading.
        case 'h':
        case help_option: return Request::help;
        case version_option: return Request::version;
        case no_video_option: options.video = false; break;
        case time_option:
            if (!parse_time(value, options.time_of_day))
                return bad("--time " + shown(value) + " is not a time of day; use HH:MM:SS.cc, e.g. 12:00:00.00");
            options.time_given = true;
            break;
        case key_at_option: {
            double seconds = 0;
            if (!parse_decimal(value, seconds) || seconds > latest_key_seconds)
                return bad("--key-at " + shown(value) + " is not a moment of the run; use seconds from 0 to 600, e.g. 13.5");
            // A press is kept as the nearest whole tick of the virtual PC's clock. Repeated
            // options append in the order given, without sorting.
            options.key_clocks.push_back(static_cast<uint64_t>(std::llround(seconds * vpc::clock_hz)));
            break;
        }
        case scale_option:
            if (!parse_whole(value, largest_scale, options.scale))
                return bad("--scale " + shown(value) + " is not a whole number from 1 to 16");
            break;
        case aspect_option:
            if (value == "4:3") options.aspect = host::AspectChoice::four_by_three;
            else if (value == "square") options.aspect = host::AspectChoice::square;
            else return bad("--aspect " + shown(value) + " is not a shape it knows; use 4:3 or square");
            break;
        case speaker_option:
            if (value == "filtered") options.speaker_filter = true;
            else if (value == "raw") options.speaker_filter = false;
            else return bad("--speaker " + shown(value) + " is not a sound it knows; use filtered or raw");
            options.speaker_given = true;
            break;
        case encoder_timeout_option:
            if (!parse_whole(value, longest_encoder_timeout_seconds, options.encoder_timeout_seconds))
                return bad("--encoder-timeout " + shown(value) + " is not a whole number of seconds from 1 to 3600");
            break;
        case ':':
            return bad(std::string("--") + name_of(optopt) + " needs a value");
        default:
            // An unknown -x leaves 'x' in optopt. An unknown or ambiguous long name leaves 0, and
            // an unwanted value leaves the option's id, 1000 or more; those go on to refusal().
            if (optopt != 0 && optopt < 256) return bad("unknown option -" + shown(std::string(1, static_cast<char>(optopt))));
            return bad(refusal(given));
        }
    }
    // getopt_long has moved every operand to the end, "--" dropped.
    std::vector<std::string> operands(argv.begin() + optind, argv.begin() + argc);
    if (operands.empty()) return bad("no OUTDIR given");
    if (operands.size() > 1)
        return bad("only one OUTDIR may be given, not both " + shown(operands[0]) + " and " + shown(operands[1]));
    if (operands[0].empty()) return bad("OUTDIR is empty");
    options.out_dir = operands[0];
    return Request::capture;
}

bool read_environment(const host::Lookup& lookup, CaptureOptions& options, std::string& error) {
    // The command line wins: a setting it gives is not read at all.
    auto wanted = [&](const char* name) -> const char* {
        // Null reads as unset, so a bad DL07_TIME is no error when --time was given.
        if (std::strcmp(name, "DL07_TIME") == 0 && !options.time_given) return lookup(name);
        if (std::strcmp(name, "DL07_SPEAKER") == 0 && !options.speaker_given) return lookup(name);
        return nullptr;
    };
    host::Settings settings;
    if (!host::read_settings(wanted, settings, error)) return false;
    if (!options.time_given && settings.fixed_time) options.time_of_day = *settings.fixed_time;
    // This copies the setting even when DL07_SPEAKER is unset, so the default then comes from
    // host::Settings and not from CaptureOptions.
    if (!options.speaker_given) options.speaker_filter = settings.speaker_filter;
    return true;
}

}  // namespace capture
