// dl07-capture's command line and its two environment settings, read by the
// parser on its own: what each argument vector asks for, and what a bad one
// is told, without a word printed by the parser itself.
#include "host/capture/capture_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "host/licence_text.h"
#include "support/fake_environment.h"
#include "version.h"
#include "vpc/machine.h"

namespace {

using host::capture::CaptureOptions;
using host::capture::Request;

// Runs the command-line parser and the environment reader of dl07-capture inside the test process,
// on argument lists and fake environments made up here. parse() hands back the parser's verdict,
// the options it filled and its error text as one value, and two tables of cases feed it good and
// bad command lines. The environment tests call parse() first and then give the same options to
// read_environment(), because that step has to know which settings the command line already gave.
struct Parsed {
    Request request;
    CaptureOptions options;
    std::string error;
};

// Starts from a fresh Parsed each time, so the options hold their defaults and the error is empty
// before the parser runs; whatever still carries over from one call to the next is the parser's
// own state. The arguments leave out the program name.
Parsed parse(const std::vector<std::string>& arguments) {
    Parsed p;
    p.request = host::capture::parse_options(arguments, p.options, p.error);
    return p;
}

struct GoodCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string out_dir;
    int scale;
    bool video;
};

// googletest finds this by argument-dependent lookup and names the case by it; without it a
// failure would show the struct as raw bytes.
std::ostream& operator<<(std::ostream& out, const GoodCase& c) { return out << c.name; }

class GoodCommandLine : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodCommandLine, NamesTheFolderAndTheChoices) {
    const GoodCase& c = GetParam();
    Parsed p = parse(c.arguments);
    // Stops here on a refusal, so the failure shows the parser's own error and not three
    // mismatched options.
    ASSERT_EQ(p.request, Request::capture) << p.error;
    EXPECT_EQ(p.options.out_dir, c.out_dir);
    EXPECT_EQ(p.options.scale, c.scale);
    EXPECT_EQ(p.options.video, c.video);
}

// The folder may stand before, between or after the options. After a bare `--` nothing is read as
// an option: `-- --no-video` names a folder called --no-video and leaves the video on. A long
// option may be cut short while it still fits one name, so `--no-v` turns the video off.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoodCommandLine,
    ::testing::Values(GoodCase{"folder_only", {"out"}, "out", 1, true},
                      GoodCase{"options_first", {"--scale", "3", "--no-video", "out"}, "out", 3, false},
                      GoodCase{"options_after_the_folder", {"out", "--scale=4"}, "out", 4, true},
                      GoodCase{"dash_folder_after_double_dash", {"--scale", "2", "--", "-out"}, "-out", 2, true},
                      GoodCase{"option_like_folder_after_double_dash", {"--", "--no-video"}, "--no-video", 1, true},
                      GoodCase{"single_dash_is_a_folder", {"-"}, "-", 1, true},
                      GoodCase{"unambiguous_prefix", {"--no-v", "out"}, "out", 1, false}),
    [](const ::testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

TEST(CommandLine, ReadsEveryChoice) {
    Parsed p = parse({"--time", "12:34:56.78", "--key-at", "13.5", "--key-at=2", "--aspect", "square", "--speaker",
                      "raw", "--encoder-timeout", "5", "out"});
    ASSERT_EQ(p.request, Request::capture) << p.error;
    // Whether an option was given is kept apart from its value, since a given value can equal the
    // default and must still beat the environment.
    EXPECT_TRUE(p.options.given_on_command_line(host::setting::time));
    EXPECT_EQ(p.options.time_of_day().hours, 12);
    EXPECT_EQ(p.options.time_of_day().minutes, 34);
    EXPECT_EQ(p.options.time_of_day().seconds, 56);
    EXPECT_EQ(p.options.time_of_day().hundredths, 78);
    // Repeated --key-at options add up, in both spellings, and stay in the order given: 13.5 comes
    // before 2, unsorted. A moment becomes a count of clocks rounded to the nearest whole one,
    // hence the 0.5 added before the cast cuts off the fraction.
    EXPECT_EQ(p.options.key_clocks,
              (std::vector<uint64_t>{static_cast<uint64_t>(13.5 * vpc::clock_hz + 0.5), 2 * vpc::clock_hz}));
    EXPECT_EQ(p.options.settings.aspect, host::AspectChoice::square);
    EXPECT_EQ(p.options.settings.speaker, host::sound::speaker_presets::raw);
    EXPECT_TRUE(p.options.given_on_command_line(host::setting::speaker));
    EXPECT_EQ(p.options.encoder_timeout_seconds, 5);
}

TEST(CommandLine, DefaultsAreTheDocumentedOnes) {
    Parsed p = parse({"out"});
    ASSERT_EQ(p.request, Request::capture);
    // The reading is midnight here, but it must not count as given, or DL07_TIME could no longer
    // replace it.
    EXPECT_FALSE(p.options.given_on_command_line(host::setting::time));
    EXPECT_EQ(p.options.time_of_day().hours, 0);
    EXPECT_EQ(p.options.settings.aspect, host::AspectChoice::four_by_three);
    EXPECT_EQ(p.options.settings.speaker, host::sound::speaker_presets::filtered);
    EXPECT_FALSE(p.options.given_on_command_line(host::setting::speaker));
    EXPECT_EQ(p.options.encoder_timeout_seconds, 30);
    EXPECT_TRUE(p.options.key_clocks.empty());
}

// As with GNU programs, the first of --help and --version ends the reading;
// what comes before it must be right.
TEST(CommandLine, HelpAndVersionNeedNoFolderAndEndTheReading) {
    // Arguments are judged from left to right. `-h --scale 99` is help because the reading stops
    // before the bad scale, while `--scale 99 -h` is refused because 99, above the limit of 16, is
    // met first. The same goes for letters run together: in `-hV` the h comes first and decides.
    EXPECT_EQ(parse({"--help"}).request, Request::help);
    EXPECT_EQ(parse({"-h", "--scale", "99"}).request, Request::help);
    EXPECT_EQ(parse({"--scale", "99", "-h"}).request, Request::bad_usage);
    EXPECT_EQ(parse({"out", "-h"}).request, Request::help);
    EXPECT_EQ(parse({"--version"}).request, Request::version);
    EXPECT_EQ(parse({"--version", "--help"}).request, Request::version);
    EXPECT_EQ(parse({"out", "--no-video", "--version"}).request, Request::version);
    EXPECT_EQ(parse({"-V"}).request, Request::version);
    EXPECT_EQ(parse({"-V", "--scale", "99"}).request, Request::version);
    EXPECT_EQ(parse({"-hV"}).request, Request::help);
}

struct BadCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* said;  // part of the one-line error
};

// Serves the same end as the one for GoodCase: failures show the name of the case.
std::ostream& operator<<(std::ostream& out, const BadCase& c) { return out << c.name; }

class BadCommandLine : public ::testing::TestWithParam<BadCase> {};

// Both output streams are captured before the call, because getopt by default prints its own
// complaint to stderr. They are fetched right after it, so that googletest's reports of failed
// checks below are not swallowed too.
TEST_P(BadCommandLine, IsRefusedInOneLineThatSaysWhy) {
    const BadCase& c = GetParam();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Parsed p = parse(c.arguments);
    std::string printed = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.request, Request::bad_usage);
    EXPECT_NE(p.error.find(c.said), std::string::npos) << p.error;
    // The caller prints the error as a single line, so even a refused value with odd characters in
    // it must not break it; the next check wants a pointer to --help in each message.
    EXPECT_EQ(p.error.find('\n'), std::string::npos) << p.error;
    EXPECT_NE(p.error.find("--help"), std::string::npos) << p.error;
    EXPECT_EQ(printed, "") << "the parser printed by itself";
}

// Several limits are tried just past their edge: scale 17 against 16, a key at 600.5, a timeout of
// 0 against 1. `--s` fits both --scale and --speaker, so the message has to list both. In the
// escape cases the argument holds one real ESC byte, and the message must show it as the four
// printable characters \x1b. Expected texts that end in an opening bracket also pin where the hint
// stops.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLine,
    ::testing::Values(
        BadCase{"unknown_long", {"--frobnicate", "out"}, "unknown option --frobnicate"},
        BadCase{"unknown_short", {"-x", "out"}, "unknown option -x"},
        BadCase{"ambiguous_prefix", {"--s", "1", "out"}, "--s is ambiguous (--scale, --speaker)"},
        BadCase{"value_on_a_flag", {"--no-video=yes", "out"}, "--no-video=yes takes no value"},
        BadCase{"missing_value", {"out", "--time"}, "--time needs a value"},
        BadCase{"no_folder", {"--no-video"}, "no OUTDIR"}, BadCase{"empty_folder", {""}, "OUTDIR is empty"},
        BadCase{"two_folders", {"a", "b"}, "only one OUTDIR may be given, not both a and b"},
        BadCase{"time_out_of_range", {"--time", "25:00:00.00", "out"}, "not a time of day"},
        BadCase{"key_with_exponent", {"--key-at", "1e3", "out"}, "not a moment of the run"},
        BadCase{"key_past_the_limit", {"--key-at", "600.5", "out"}, "not a moment of the run"},
        BadCase{"scale_too_large", {"--scale", "17", "out"}, "not a whole number from 1 to 16"},
        BadCase{"aspect_unknown", {"--aspect", "16:9", "out"}, "use 4:3 or square"},
        BadCase{"speaker_unknown", {"--speaker", "loud", "out"}, "use filtered or raw"},
        // Each option of a setting in its own words, and an empty value refused as any other.
        BadCase{"aspect_in_full",
                {"--aspect=wide", "out"},
                "--aspect wide is not a shape it knows; use 4:3 or square ("},
        BadCase{"speaker_empty", {"--speaker=", "out"}, "--speaker '' is not a sound it knows; use filtered or raw ("},
        BadCase{"time_empty",
                {"--time=", "out"},
                "--time '' is not a time of day; use HH:MM:SS.cc, e.g. 12:00:00.00 ("},
        BadCase{"timeout_zero", {"--encoder-timeout", "0", "out"}, "from 1 to 3600"},
        // A value full of escape codes must not reach the terminal whole.
        BadCase{"control_characters_escaped", {"--time", "\x1b[31mred", "out"}, "--time \\x1b[31mred is not"},
        BadCase{"short_option_escaped", {"-\x1b", "out"}, "unknown option -\\x1b ("}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// A hundred thousand nines fit no integer type, so this also tries a number that overflows. The
// whole message, not just the quoted value, has to stay under 200 characters.
TEST(CommandLine, ALongValueIsCutInTheMessage) {
    Parsed p = parse({"--scale", std::string(100000, '9'), "out"});
    ASSERT_EQ(p.request, Request::bad_usage);
    EXPECT_LT(p.error.size(), 200u) << p.error;
}

TEST(CommandLine, EachCallStartsAfresh) {
    // getopt keeps state between calls; a fuzzer calls the parser millions of times.
    ASSERT_EQ(parse({"--frobnicate"}).request, Request::bad_usage);
    // The call before gave up at its first argument. If getopt's position or pending letters
    // survived it, this reading would start in the wrong place and miss the scale or the folder.
    Parsed p = parse({"--scale", "2", "out"});
    ASSERT_EQ(p.request, Request::capture) << p.error;
    EXPECT_EQ(p.options.scale, 2);
}

TEST(CommandLine, HelpListsEveryOptionTheFilesAndTheExitCodes) {
    std::string help = host::capture::usage_text();
    // The commas in `-h,` and `-V,` tie the match to the short form listed beside its long one.
    for (const char* option : {"--time", "--key-at", "--scale", "--aspect", "--speaker", "--no-video",
                               "--encoder-timeout", "--help", "--version", "-h,", "-V,"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    for (const char* file : {"dl07.wav", "title.png", "credits.png", "dl07.mkv", "dl07.mp4"})
        EXPECT_NE(help.find(file), std::string::npos) << file;
    // The newline and two spaces tie each code to the start of its own line in the help; a bare
    // digit could match anywhere in the text.
    for (const char* code : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  128+N "})
        EXPECT_NE(help.find(code), std::string::npos) << code;
}

// The version line, then the licence and the fonts' attribution that dl07
// prints too (that the two programs print the same is tried on both).
TEST(CommandLine, VersionIsTheProjectsOwnWithTheLicenceAndTheFontsAttribution) {
    EXPECT_EQ(host::capture::version_text(),
              std::string("dl07-capture (Dusk Lantern 07) ") + DL07_VERSION + "\n" + host::licence_text());
    EXPECT_NE(host::licence_text().find("CC BY-SA 4.0"), std::string::npos);
}

// --- the environment -----------------------------------------------------

using Environment = FakeEnvironment;

// parse() has to run before read_environment(), which works on the options parse() filled and adds
// to them.
TEST(Environment, SettingsFillWhatTheCommandLineLeftOpen) {
    Environment env{{{"DL07_TIME", "07:30:00.00"}, {"DL07_SPEAKER", "raw"}}};
    Parsed p = parse({"out"});
    std::string error;
    ASSERT_TRUE(host::capture::read_environment(env.lookup(), p.options, error)) << error;
    EXPECT_EQ(p.options.time_of_day().hours, 7);
    EXPECT_EQ(p.options.time_of_day().minutes, 30);
    EXPECT_EQ(p.options.settings.speaker, host::sound::speaker_presets::raw);
}

TEST(Environment, TheCommandLineWins) {
    // Even over a setting that would be refused: an option replaces it.
    Environment env{{{"DL07_TIME", "garbage"}, {"DL07_SPEAKER", "loud"}}};
    Parsed p = parse({"--time", "01:02:03.04", "--speaker", "filtered", "out"});
    std::string error;
    ASSERT_TRUE(host::capture::read_environment(env.lookup(), p.options, error)) << error;
    EXPECT_EQ(p.options.time_of_day().hours, 1);
    EXPECT_EQ(p.options.settings.speaker, host::sound::speaker_presets::filtered);
}

TEST(Environment, ABadSettingIsRefusedAsDl07RefusesIt) {
    for (auto [name, value] : {std::pair{"DL07_TIME", "noon"}, std::pair{"DL07_SPEAKER", "loud"}}) {
        Environment env{{{name, value}}};
        Parsed p = parse({"out"});
        std::string error, dl07_error;
        EXPECT_FALSE(host::capture::read_environment(env.lookup(), p.options, error)) << name;
        host::Settings ignored;
        // Asks dl07's own reader about the same environment to get the wording to compare with. It
        // has to fail, or dl07_error would hold nothing worth comparing; the settings it fills are
        // of no use here.
        ASSERT_FALSE(host::read_settings(env.lookup(), ignored, dl07_error));
        EXPECT_EQ(error, dl07_error);
    }
}

TEST(Environment, OtherSettingsOfDl07AreNotTheCapturesConcern) {
    Environment env{{{"DL07_VIDEO", "bogus"}, {"DL07_ASPECT", "bogus"}}};
    // Walks the catalogue of settings and spoils each one that dl07 reads and the capture does
    // not, so a setting added there later is covered without a change here. DL07_ASPECT is spoilt
    // by hand above: the capture has an --aspect option but takes no notice of that variable.
    for (const host::Setting* setting : host::settings_catalogue())
        if (setting->read_by(host::dl07_environment) && !setting->read_by(host::capture_environment))
            env.values[setting->variable] = "bogus";
    Parsed p = parse({"out"});
    std::string error;
    EXPECT_TRUE(host::capture::read_environment(env.lookup(), p.options, error)) << error;
}

// Differs on purpose from the command line, where `--time=` and `--speaker=` are refused as bad
// values: an empty variable leaves the default in place.
TEST(Environment, AnEmptySettingCountsAsNotSet) {
    Environment env{{{"DL07_TIME", ""}, {"DL07_SPEAKER", ""}}};
    Parsed p = parse({"out"});
    std::string error;
    ASSERT_TRUE(host::capture::read_environment(env.lookup(), p.options, error)) << error;
    EXPECT_EQ(p.options.time_of_day().hours, 0);
    EXPECT_EQ(p.options.settings.speaker, host::sound::speaker_presets::filtered);
}

}  // namespace
