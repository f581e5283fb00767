#include "host/dl07/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/help_text.h"
#include "host/licence_text.h"
#include "host/settings.h"
#include "version.h"

namespace host::dl07 {

namespace {

// Appended straight to a message, hence the leading semicolon.
constexpr const char* see_help = "; dl07 --help lists the options and the DL07_* settings";

// Each long option returns the letter of its short form, so one branch serves both. The row of
// zeros ends the table for getopt_long.
const option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// What the help says of each setting dl07 reads, in the order it lists
// them, lines apart by \n; the line of its values above comes from the
// catalogue.
struct SettingHelp {
    const Setting* setting;
    const char* words;
};
constexpr SettingHelp setting_help[] = {
    {&setting::video,
     "where the picture goes; not set: a window if one opens,\n"
     "else the terminal if there is one, else nowhere"},
    {&setting::audio, "the speaker through the sound card, or silence"},
    {&setting::aspect, "the picture as a monitor shows it, or square pixels"},
    {&setting::scaling,
     "sharp: whole-number enlargement, then smooth to the window;\n"
     "integer: whole-number factors only"},
    {&setting::speaker, "small-speaker sound, or the bare square wave"},
    {&setting::time,
     "fixes the clock reading at start, and so the logo colour\n"
     "(00:00:00.00 gives light cyan); not set: the local time"},
};
constexpr size_t help_indent = 18;

bool is_long_option(const char* argument) { return std::strncmp(argument, "--", 2) == 0; }

// A setting typed where an argument goes, as in `dl07 DL07_VIDEO=none`: a
// name as the shell takes one before a command, then '='.
bool looks_like_setting(const char* argument) {
    if (std::strncmp(argument, "DL07_", 5) != 0) return false;
    size_t name = std::strspn(argument, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
    return argument[name] == '=';
}

std::string refusal_of_operand(const char* argument) {
    if (looks_like_setting(argument)) {
        // Shown as the shell takes a setting: the name bare, the value quoted where it must be.
        std::string_view text(argument);
        size_t equals = text.find('=');
        std::string shown = printable(text.substr(0, equals)) + "=" + printable(text.substr(equals + 1));
        return shown + " is a setting, not an argument: put it before the command, as in " + shown + " dl07";
    }
    return "unexpected argument " + printable(argument) + see_help;
}

}  // namespace

CommandLine read_command_line(int argc, char* const argv[]) {
    CommandLine result;
    bool help = false, version = false;
    // 0 rather than 1 makes glibc start afresh, forgetting a half-read
    // bundle of short options from an earlier call.
    optind = 0;
    opterr = 0;
    // "+": stop at the first operand instead of moving it to the end.
    for (int c; (c = getopt_long(argc, argv, "+hV", long_options, nullptr)) != -1;) {
        if (c == 'h') {
            help = true;
        } else if (c == 'V') {
            version = true;
        } else if (result.error.empty()) {
            // glibc steps past a long option it refuses; a short one is told by optopt.
            const char* argument = optind > 0 && optind <= argc ? argv[optind - 1] : "";
            if (optopt == 'h' || optopt == 'V')
                result.error = printable(argument) + ": --help and --version take no value" + see_help;
            else if (optopt != 0 && !is_long_option(argument))
                result.error = "unknown option -" + printable(std::string(1, static_cast<char>(optopt))) + see_help;
            else result.error = "unknown option " + printable(argument) + see_help;
        }
    }
    if (result.error.empty() && optind < argc) result.error = refusal_of_operand(argv[optind]);
    if (!result.error.empty()) result.request = CommandRequest::refuse;
    else if (help) result.request = CommandRequest::help;
    else if (version) result.request = CommandRequest::version;
    return result;
}

std::string usage_text() {
    std::string text =
        "Usage: dl07 [OPTION]\n"
        "Plays Dusk Lantern 07, a sixteen-second DOS intro, on a virtual PC in real\n"
        "time: in a window where there is a display, else in the terminal, with the\n"
        "PC speaker through the sound card. With standard output going to a file or a\n"
        "pipe, the intro's texts go there as code page 437 with CR LF line ends, as on\n"
        "DOS.\n"
        "\n"
        "Options:\n"
        "  -h, --help      show this help and exit\n"
        "  -V, --version   show the version, the licence and the fonts' attribution,\n"
        "                  and exit\n"
        "\n"
        "Settings, read from the environment (the first value is the default; an\n"
        "empty value counts as not set):\n";
    for (const SettingHelp& help : setting_help)
        text += std::string("  ") + help.setting->variable + "=" + help.setting->values("|") + "\n" +
                indented_lines(help.words, help_indent);
    return text +
           "\n"
           "Keys: F11 or Alt+Enter toggles full screen; any key during the red credits\n"
           "ends the hold, as on DOS; closing the window, or losing the display, lets\n"
           "the intro finish quietly.\n"
           "\n"
           "Exit status:\n"
           "  0       the intro ran to its end, or reported a failure of its own, as on DOS\n"
           "  1       DL07_VIDEO asks for a window or a terminal that cannot be opened;\n"
           "          out of memory; a write to standard output failed (told at the end\n"
           "          of the run); or this help or the version could not be written\n"
           "  2       a setting or an argument dl07 does not know\n"
           "  70      the run on the virtual PC stopped\n"
           "  128+N   ended by signal N (130 for Ctrl-C, 141 for a closed pipe)\n";
}

std::string version_text() { return std::string("dl07 (Dusk Lantern 07) " DL07_VERSION "\n") + licence_text(); }

int answer_command_line(const CommandLine& command) {
    if (command.request == CommandRequest::run) return 0;
    if (command.request == CommandRequest::refuse) {
        std::fprintf(stderr, "dl07: %s\n", command.error.c_str());
        return exit_bad_usage;
    }
    std::string text = command.request == CommandRequest::help ? usage_text() : version_text();
    // A full disk or a closed pipe is told, not mistaken for a shown help.
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "dl07: standard output: %s\n", std::strerror(errno));
        return exit_failure;
    }
    return 0;
}

}  // namespace host::dl07
