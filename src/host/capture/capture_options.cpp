#include "host/capture/capture_options.h"

#include <getopt.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/help_text.h"
#include "host/licence_text.h"
#include "version.h"
#include "vpc/machine.h"

namespace host::capture {

namespace {

// A value as an error line shows it: dl07's own escaping, so that a stray
// escape sequence never reaches the terminal.
std::string shown(const std::string& value) { return host::printable(value); }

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

enum OptionId {
    key_at_option = 1000,
    scale_option,
    no_video_option,
    encoder_timeout_option,
    help_option,
    version_option,
    // One that sets a setting of the catalogue: this and the setting's place there.
    setting_option = 2000
};

// What the help and a refusal say of an option that sets one of the
// catalogue's settings, beyond its name and values, which are the catalogue's.
struct SettingOption {
    const host::Setting* setting;
    // What a refused value is not ("a sound it knows"), and for a form an
    // example of one that is; null: the catalogue's words.
    const char* refused_as;
    const char* example;
    const char* shown_default;  // null: its first value, if it has values
};

// An option and its lines of the help.
struct OptionRow {
    const char* name;  // without its dashes; null for a setting's, whose name is the catalogue's
    int id;
    const char* value;  // the help's name for its value; null for a flag or a setting's
    const char* words;  // lines apart by \n
    char short_name = 0;
    const SettingOption* setting = nullptr;
};

// Its default is default_time_of_day's reading.
constexpr SettingOption time_setting{&host::setting::time, nullptr, "12:00:00.00", "00:00:00.00"};
constexpr SettingOption aspect_setting{&host::setting::aspect, "a shape it knows", nullptr, nullptr};
constexpr SettingOption speaker_setting{&host::setting::speaker, "a sound it knows", nullptr, nullptr};

// Every option, in the order the help lists them.
const OptionRow option_rows[] = {
    {nullptr, 0, nullptr, "the DOS clock reading at start, which picks the art colour", 0, &time_setting},
    {"key-at", key_at_option, "SECONDS",
     "press a key this many seconds into the run, 0 to 600\n(may be given more than once)"},
    {"scale", scale_option, "N",
     "blow the PNG stills up N times, 1 to 16\n(default 1: 720x400 text, 320x200 graphics)"},
    {nullptr, 0, nullptr, "the shape the stills and the master ask viewers to show them\nin", 0, &aspect_setting},
    {nullptr, 0, nullptr, "the small speaker's sound, or the bare square wave", 0, &speaker_setting},
    {"no-video", no_video_option, nullptr, "write only the sound and the stills"},
    {"encoder-timeout", encoder_timeout_option, "SECS",
     "give up on an ffmpeg that takes in nothing and does not\nfinish for this long, 1 to 3600 (default 30)"},
    {"help", help_option, nullptr, "show this text and exit", 'h'},
    {"version", version_option, nullptr, "show the version, the licence and the fonts' attribution,\nand exit", 'V'},
};
// Where the help's words begin.
constexpr size_t words_column = 27;

const host::Setting& setting_of(const OptionRow& row) { return *row.setting->setting; }

const char* name_of(const OptionRow& row) { return row.setting != nullptr ? setting_of(row).name : row.name; }

int id_of(const OptionRow& row) {
    if (row.setting == nullptr) return row.id;
    std::span<const host::Setting* const> catalogue = host::settings_catalogue();
    return setting_option +
           static_cast<int>(std::find(catalogue.begin(), catalogue.end(), row.setting->setting) - catalogue.begin());
}

const OptionRow* row_of(int id) {
    for (const OptionRow& row : option_rows)
        if (id_of(row) == id) return &row;
    return nullptr;
}

// getopt_long's table, made from the rows, which are the one list.
std::vector<option> long_options() {
    std::vector<option> table;
    for (const OptionRow& row : option_rows) {
        bool takes_value = row.setting != nullptr || row.value != nullptr;
        table.push_back({name_of(row), takes_value ? required_argument : no_argument, nullptr, id_of(row)});
    }
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

// "a or b", "a, b or c".
std::string either_of(const host::Setting& setting) {
    std::string list;
    for (size_t i = 0; i < setting.choices.size(); ++i)
        (list += i == 0 ? "" : i + 1 == setting.choices.size() ? " or " : ", ") += setting.choices[i].word;
    return list;
}

std::string refusal_of_value(const OptionRow& row, const std::string& value) {
    const host::Setting& setting = setting_of(row);
    const SettingOption& words = *row.setting;
    std::string refused = "--" + std::string(setting.name) + " " + shown(value) + " is not ";
    if (setting.form == nullptr)
        return refused + (words.refused_as ? words.refused_as : "one of its values") + "; use " + either_of(setting);
    return refused + (words.refused_as ? words.refused_as : setting.form->what) + "; use " + setting.form->pattern +
           ", e.g. " + (words.example ? words.example : setting.form->example);
}

std::string help_of(const OptionRow& row) {
    std::string left = "  ";
    if (row.short_name != 0) left += std::string("-") + row.short_name + ", ";
    left += std::string("--") + name_of(row);
    std::string words = row.words;
    if (row.setting != nullptr) {
        const host::Setting& setting = setting_of(row);
        left += " " + setting.values("|");
        const char* shown_default = row.setting->shown_default;
        if (shown_default == nullptr && !setting.choices.empty()) shown_default = setting.choices[0].word;
        std::string otherwise = shown_default ? std::string(shown_default) : "";
        if (setting.read_by(host::capture_environment))
            words += std::string("\n(default: ") + setting.variable + (otherwise.empty() ? "" : ", else " + otherwise) +
                     ")";
        else if (!otherwise.empty()) words += " (default " + otherwise + ")";
    } else if (row.value != nullptr) {
        left += std::string(" ") + row.value;
    }
    std::string lines = host::indented_lines(words, words_column);
    if (left.size() >= words_column) return left + "\n" + lines;
    return lines.replace(0, left.size(), left);
}

// Why getopt_long refused `argument` (which it did not recognise): unknown,
// or a prefix of more than one option.
std::string refusal(const std::string& argument) {
    if (argument.rfind("--", 0) != 0) return "unknown option " + shown(argument);
    std::string given = argument.substr(2, argument.find('=') - 2);
    std::string matches;
    int count = 0;
    for (const OptionRow& row : option_rows) {
        if (std::strncmp(name_of(row), given.c_str(), given.size()) != 0) continue;
        matches += (count++ == 0 ? "--" : ", --") + std::string(name_of(row));
    }
    if (count > 1) return "option " + shown(argument) + " is ambiguous (" + matches + ")";
    if (count == 1) return "option " + shown(argument) + " takes no value";
    return "unknown option " + shown(argument);
}

}  // namespace

std::string usage_text() {
    std::string text =
        "Usage: dl07-capture [OPTION]... OUTDIR\n"
        "Plays one run of Dusk Lantern 07 on the virtual PC at full speed and writes into OUTDIR\n"
        "(made if missing; an earlier capture there is replaced whole, its videos included):\n"
        "  dl07.wav     the speaker, 48 kHz 16-bit mono\n"
        "  title.png    the title screen as the tune starts\n"
        "  credits.png  the credits at full red\n"
        "  dl07.mkv     lossless master: every retrace at 70.086 Hz, FFV1 + FLAC  (needs ffmpeg)\n"
        "  dl07.mp4     for sharing: 1440x1080 4:3 at 60 fps, H.264 + AAC        (needs ffmpeg)\n"
        "\n"
        "Options:\n";
    std::string read_from_environment;
    for (const OptionRow& row : option_rows) {
        text += help_of(row);
        if (row.setting == nullptr || !setting_of(row).read_by(host::capture_environment)) continue;
        read_from_environment += (read_from_environment.empty() ? "" : " or ") + std::string(setting_of(row).variable);
    }
    return text +
           "Put -- before an OUTDIR that starts with -. The same options always give the same files.\n"
           "\n"
           "One capture at a time writes into a folder. Every file is created new (never through\n"
           "a link) and named only when all are made, in one step that a journal makes whole:\n"
           "killed at any moment, even by SIGKILL, a capture leaves OUTDIR with one capture whole\n"
           "once the next capture into it has started, and that one removes what it left.\n"
           "\n"
           "Exit status:\n"
           "  0      the capture is written (without videos, and said so, when ffmpeg is missing)\n"
           "  1      the capture failed, with the reason in one line (out of memory, a file too\n"
           "         large, ffmpeg's own words, ...); OUTDIR is as it was; or another\n"
           "         dl07-capture is writing into OUTDIR, which is left untouched\n"
           "  2      bad usage, or a bad " +
           read_from_environment +
           "; nothing was written\n"
           "  128+N  stopped by signal N (129 SIGHUP, 130 SIGINT, 143 SIGTERM); OUTDIR is as it was\n";
}

std::vector<std::string> option_names() {
    std::vector<std::string> names;
    for (const OptionRow& row : option_rows) names.emplace_back(name_of(row));
    return names;
}

bool CaptureOptions::given_on_command_line(const host::Setting& setting) const {
    return std::find(given.begin(), given.end(), &setting) != given.end();
}

std::string version_text() {
    return std::string("dl07-capture (Dusk Lantern 07) " DL07_VERSION "\n") + host::licence_text();
}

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
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(owned.size());

    // 0 restarts getopt's scan; opterr 0 keeps it from printing.
    optind = 0;
    opterr = 0;
    const std::vector<option> table = long_options();
    for (;;) {
        int id = getopt_long(argc, argv.data(), ":hV", table.data(), nullptr);
        if (id == -1) break;
        std::string value = optarg != nullptr ? optarg : "";
        std::string given = optind > 0 && optind <= argc ? argv[static_cast<size_t>(optind - 1)] : "";
        if (const OptionRow* row = row_of(id); row != nullptr && row->setting != nullptr) {
            const host::Setting& setting = setting_of(*row);
            if (!setting.take(value.c_str(), options.settings)) return bad(refusal_of_value(*row, value));
            options.given.push_back(&setting);
            continue;
        }
        switch (id) {
        // As GNU programs do: the first of these ends the reading.
        case 'h':
        case help_option: return Request::help;
        case 'V':
        case version_option: return Request::version;
        case no_video_option: options.video = false; break;
        case key_at_option: {
            double seconds = 0;
            if (!parse_decimal(value, seconds) || seconds > latest_key_seconds)
                return bad("--key-at " + shown(value) +
                           " is not a moment of the run; use seconds from 0 to 600, e.g. 13.5");
            options.key_clocks.push_back(static_cast<uint64_t>(std::llround(seconds * vpc::clock_hz)));
            break;
        }
        case scale_option:
            if (!parse_whole(value, largest_scale, options.scale))
                return bad("--scale " + shown(value) + " is not a whole number from 1 to 16");
            break;
        case encoder_timeout_option:
            if (!parse_whole(value, longest_encoder_timeout_seconds, options.encoder_timeout_seconds))
                return bad("--encoder-timeout " + shown(value) + " is not a whole number of seconds from 1 to 3600");
            break;
        case ':': {
            const OptionRow* row = row_of(optopt);
            return bad(std::string("--") + (row != nullptr ? name_of(*row) : "?") + " needs a value");
        }
        default:
            if (optopt != 0 && optopt < 256)
                return bad("unknown option -" + shown(std::string(1, static_cast<char>(optopt))));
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
        for (const host::Setting* setting : options.given)
            if (std::strcmp(name, setting->variable) == 0) return nullptr;
        return lookup(name);
    };
    return host::read_environment(host::capture_environment, wanted, options.settings, error);
}

}  // namespace host::capture
