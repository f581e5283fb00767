/*
 * Checks how the dl07 command line is read and what its help and version texts hold. A helper
 * turns a list of typed words into the argc and argv a main would get, and the tests compare the
 * request and the error line that come back. Accepted lists must leave the error empty; refused
 * ones must explain themselves in one line. The help is held against the settings catalogue and
 * the version against the font notice on disk, so a change to one side alone shows up here.
 */
#include "host/dl07/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/settings_catalogue.h"
#include "support/shown_text.h"

namespace {

using host::dl07::CommandRequest;

// Takes its list by value because argv needs writable characters that live through the call. The
// program name goes in before the pointers are collected: an insert afterwards could move the
// strings and leave the pointers dangling. The closing null pointer is not counted in argc, just
// as for a real main.
host::dl07::CommandLine read(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "dl07");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    return host::dl07::read_command_line(static_cast<int>(arguments.size()), argv.data());
}

// Turns a request into a word so that a failed comparison prints "help" against "refuse" and not
// two bare numbers. With no default label, a compiler can warn when a new enumerator has no case.
const char* name_of(CommandRequest request) {
    switch (request) {
    case CommandRequest::run: return "run";
    case CommandRequest::help: return "help";
    case CommandRequest::version: return "version";
    case CommandRequest::refuse: return "refuse";
    }
    return "?";
}

// The table fixes a ranking: a refusal beats the help, the help beats the version, and run is what
// remains. Order does not matter, so --version --help and -Vh both give help. A lone -- still
// runs, but a word after it is an operand even when it looks like an option, so -- --help is
// refused.
TEST(CommandLine, EachArgumentListGivesItsRequest) {
    struct Case {
        std::vector<std::string> arguments;
        CommandRequest request;
        const char* error_part;  // for refuse: a piece the one line must hold
    } cases[] = {
        {{}, CommandRequest::run, ""},
        {{"--"}, CommandRequest::run, ""},
        {{"--help"}, CommandRequest::help, ""},
        {{"-h"}, CommandRequest::help, ""},
        {{"--he"}, CommandRequest::help, ""},  // getopt_long's unambiguous abbreviation
        {{"--version"}, CommandRequest::version, ""},
        {{"-V"}, CommandRequest::version, ""},
        {{"--version", "--help"}, CommandRequest::help, ""},
        {{"-Vh"}, CommandRequest::help, ""},
        {{"--bogus"}, CommandRequest::refuse, "unknown option --bogus"},
        {{"-x"}, CommandRequest::refuse, "unknown option -x"},
        {{"-hx"}, CommandRequest::refuse, "unknown option -x"},  // a refusal wins over the help
        {{"--help", "--bogus"}, CommandRequest::refuse, "unknown option --bogus"},
        {{"--help=yes"}, CommandRequest::refuse, "--help=yes: --help and --version take no value"},
        {{"--version=2"}, CommandRequest::refuse, "take no value"},
        {{"intro"}, CommandRequest::refuse, "unexpected argument intro"},
        {{"-"}, CommandRequest::refuse, "unexpected argument -"},
        {{"--help", "intro"}, CommandRequest::refuse, "unexpected argument intro"},
        {{"intro", "--help"}, CommandRequest::refuse, "unexpected argument intro"},
        {{"--", "--help"}, CommandRequest::refuse, "unexpected argument --help"},
        {{"DL07_VIDEO=none"}, CommandRequest::refuse, "DL07_VIDEO=none is a setting, not an argument"},
        // The ends of what was typed show: nothing at all, or a blank.
        {{""}, CommandRequest::refuse, "unexpected argument ''; "},
        {{"intro "}, CommandRequest::refuse, "unexpected argument 'intro '; "},
        {{"--bogus "}, CommandRequest::refuse, "unknown option '--bogus '; "},
        {{"--h\xc3\xa9lp"}, CommandRequest::refuse, "unknown option '--h\xc3\xa9lp'; "},
        {{"DL07_VIDEO=a b"},
         CommandRequest::refuse,
         "DL07_VIDEO='a b' is a setting, not an argument: "
         "put it before the command, as in DL07_VIDEO='a b' dl07"},
        {{"DL07_VIDEO="},
         CommandRequest::refuse,
         "DL07_VIDEO='' is a setting, not an argument: "
         "put it before the command, as in DL07_VIDEO='' dl07"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += " " + a;
        host::dl07::CommandLine got = read(c.arguments);
        EXPECT_STREQ(name_of(got.request), name_of(c.request)) << "dl07" << shown;
        if (c.request == CommandRequest::refuse) {
            EXPECT_NE(got.error.find(c.error_part), std::string::npos) << "dl07" << shown << ": " << got.error;
            // A misplaced setting is told its place; anything else where to look.
            bool setting = std::string(c.error_part).rfind("DL07_", 0) == 0;
            // Both sides are truth values, so this checks two things at once: the pointer to the
            // help must be there for ordinary refusals and must be absent for a misplaced setting.
            EXPECT_EQ(got.error.find("dl07 --help") != std::string::npos, !setting) << got.error;
            EXPECT_EQ(got.error.find('\n'), std::string::npos) << got.error;
        } else {
            EXPECT_EQ(got.error, "") << "dl07" << shown;
        }
    }
}

// getopt keeps its place in globals: each call must start afresh, as a
// fuzz target calling the reader again and again needs.
TEST(CommandLine, EachCallStartsAfresh) {
    // The order of these calls matters. Each accepted list follows a refused one, so an index or a
    // place inside a cluster such as -hVx left over from the call before could change the answer.
    EXPECT_EQ(read({"--help", "intro"}).request, CommandRequest::refuse);
    EXPECT_EQ(read({}).request, CommandRequest::run);
    EXPECT_EQ(read({"-hVx"}).request, CommandRequest::refuse);
    EXPECT_EQ(read({"-V"}).request, CommandRequest::version);
    EXPECT_EQ(read({"intro"}).request, CommandRequest::refuse);
    EXPECT_EQ(read({"-h"}).request, CommandRequest::help);
}

// An argument reaches the terminal as text of a line's length, acting on nothing.
TEST(CommandLine, RefusedArgumentIsShownEscapedAndCutShort) {
    // In turn: a sequence that clears the screen, one that sets the window title, a line break, a
    // very long word, and a lone byte that is not valid UTF-8.
    for (const std::string& argument : {std::string("--\x1b[2J"), std::string("\x1b]0;title\x07"), std::string("a\nb"),
                                        std::string(100000, 'y'), std::string("-\x80")}) {
        host::dl07::CommandLine got = read({argument});
        ASSERT_EQ(got.request, CommandRequest::refuse);
        // The limit covers the whole message, not just the quoted argument, so the 100000 letters
        // must be cut well below it.
        EXPECT_LT(got.error.size(), 200u);
        EXPECT_TRUE(tests::harness::shows_as_text(got.error)) << got.error;
    }
    // The escape byte must come out as the four characters \x1b, with the printable rest of the
    // argument kept as typed.
    EXPECT_NE(read({"--\x1b[2J"}).error.find("--\\x1b[2J"), std::string::npos);
}

TEST(CommandLine, HelpListsEverySettingWithItsValues) {
    std::vector<tests::harness::SettingForms> catalogue = tests::harness::settings_catalogue();
    // An empty catalogue would let the loop below pass without checking a single setting.
    ASSERT_GE(catalogue.size(), 6u);
    std::string help = host::dl07::usage_text();
    for (const tests::harness::SettingForms& setting : catalogue) {
        ASSERT_FALSE(setting.values.empty()) << setting.name << ": its refusal names no values";
        // The line end is part of the search, so a usage that is only the beginning of a longer
        // help line does not count.
        EXPECT_NE(help.find("  " + setting.usage() + "\n"), std::string::npos) << setting.usage() << " is not in:\n"
                                                                               << help;
    }
}

TEST(CommandLine, HelpListsTheOptionsAndExitCodesWithinEightyColumns) {
    std::string help = host::dl07::usage_text();
    EXPECT_EQ(help.rfind("Usage: dl07 ", 0), 0u);
    for (const char* part :
         {"-h, --help", "-V, --version", "Exit status:", "\n  0 ", "\n  1 ", "\n  2 ", "\n  70 ", "\n  128+N ",
          "out of memory", "a write to standard output failed", "141 for a closed pipe"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    // Walks the text line by line, with the line end left out of the length. Afterwards start is
    // one past the last line end, which equals the size only if nothing follows it: "ab\n" gives 3
    // and 3, "ab\ncd" gives 3 and 5.
    size_t start = 0;
    for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    EXPECT_EQ(start, help.size()) << "the help ends without a line end";
}

// The version names the fonts as the licence file does, word for word.
TEST(CommandLine, VersionCarriesTheFontsAttribution) {
    std::string version = host::dl07::version_text();
    EXPECT_EQ(version.rfind("dl07 (Dusk Lantern 07) " DL07_EXPECTED_VERSION "\n", 0), 0u) << version;
    std::ifstream notice_file(DL07_FONT_NOTICE);
    ASSERT_TRUE(notice_file) << DL07_FONT_NOTICE;
    std::string paragraph, line;
    while (std::getline(notice_file, line) && !line.empty()) paragraph += line + "\n";
    // The paragraph runs to the first blank line of the notice. An empty one would be found in any
    // text, so the search below would prove nothing.
    ASSERT_FALSE(paragraph.empty());
    EXPECT_NE(version.find(paragraph), std::string::npos) << version;
    for (const char* part : {"VileR", "CC BY-SA 4.0", "https://int10h.org/oldschool-pc-fonts/",
                             "https://creativecommons.org/licenses/by-sa/4.0/", "MIT"})
        EXPECT_NE(version.find(part), std::string::npos) << part;
}

}  // namespace
