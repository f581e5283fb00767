/*
 * Checks how host::read_settings turns environment values into a Settings, and how
 * host::synth_options carries the chosen speaker on to the synthesizer. A test fills the values of
 * an Environment, hands its lookup() to read_settings, then looks at the returned bool, the
 * settings or the error text. The table-driven tests build a new Environment, Settings and error
 * string for each row, so no row depends on what an earlier one left behind. A refusal has to name
 * the variable and the value in one short line that a terminal shows as plain text.
 */
#include "host/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/fake_environment.h"
#include "support/shown_text.h"

namespace {

using host::Settings;

using Environment = FakeEnvironment;

TEST(Settings, DefaultsWithoutAnySetting) {
    Environment env;
    Settings s;
    std::string error;
    // ASSERT ends the test here if reading fails, so the defaults below are not judged from
    // settings that were refused.
    ASSERT_TRUE(host::read_settings(env.lookup(), s, error));
    EXPECT_EQ(s.video, host::VideoChoice::automatic);
    EXPECT_TRUE(s.audio);
    EXPECT_EQ(s.aspect, host::AspectChoice::four_by_three);
    EXPECT_EQ(s.scaling, host::ScalingChoice::sharp);
    EXPECT_EQ(s.speaker, host::sound::speaker_presets::filtered);
    // No setting is an empty optional rather than midnight, because 00:00:00.00 is a valid time of
    // its own (see FixedTimeOfDay).
    EXPECT_FALSE(s.fixed_time.has_value());
}

TEST(Settings, EmptyValueCountsAsNotSet) {
    Environment env;
    // The names come from the catalogue, so a setting added there for dl07_environment is covered
    // without touching this test.
    for (const host::Setting* setting : host::settings_catalogue())
        if (setting->read_by(host::dl07_environment)) env.values[setting->variable] = "";
    // If the catalogue gave no names, the map would stay empty and the test would merely repeat
    // the one for defaults.
    ASSERT_FALSE(env.values.empty());
    Settings s;
    std::string error;
    ASSERT_TRUE(host::read_settings(env.lookup(), s, error)) << error;
    EXPECT_EQ(s.video, host::VideoChoice::automatic);
    EXPECT_FALSE(s.fixed_time.has_value());
}

TEST(Settings, EachValueSelectsItsChoice) {
    struct Case {
        const char* name;
        const char* value;
        // A lambda without captures converts to this plain function pointer, which lets each row
        // look at a different field of the settings.
        bool (*holds)(const Settings&);
    } cases[] = {
        {"DL07_VIDEO", "window", [](const Settings& s) { return s.video == host::VideoChoice::window; }},
        {"DL07_VIDEO", "terminal", [](const Settings& s) { return s.video == host::VideoChoice::terminal; }},
        {"DL07_VIDEO", "none", [](const Settings& s) { return s.video == host::VideoChoice::none; }},
        {"DL07_AUDIO", "off", [](const Settings& s) { return !s.audio; }},
        {"DL07_AUDIO", "on", [](const Settings& s) { return s.audio; }},
        {"DL07_ASPECT", "square", [](const Settings& s) { return s.aspect == host::AspectChoice::square; }},
        {"DL07_ASPECT", "4:3", [](const Settings& s) { return s.aspect == host::AspectChoice::four_by_three; }},
        {"DL07_SCALE", "integer", [](const Settings& s) { return s.scaling == host::ScalingChoice::integer; }},
        {"DL07_SCALE", "sharp", [](const Settings& s) { return s.scaling == host::ScalingChoice::sharp; }},
        {"DL07_SPEAKER", "raw", [](const Settings& s) { return s.speaker == host::sound::speaker_presets::raw; }},
        {"DL07_SPEAKER", "filtered",
         [](const Settings& s) { return s.speaker == host::sound::speaker_presets::filtered; }},
    };
    for (const Case& c : cases) {
        Environment env;
        env.values[c.name] = c.value;
        Settings s;
        // Start from the opposite of each default, so that "on" and "4:3" must act too.
        s.audio = false;
        // The video choice needs no such start: its rows pick window, terminal and none, which all
        // differ from the automatic default.
        s.aspect = host::AspectChoice::square;
        s.scaling = host::ScalingChoice::integer;
        s.speaker = host::sound::speaker_presets::raw;
        std::string error;
        ASSERT_TRUE(host::read_settings(env.lookup(), s, error)) << c.name << "=" << c.value << ": " << error;
        EXPECT_TRUE(c.holds(s)) << c.name << "=" << c.value;
    }
}

// The rows stay close to valid input: "16:9" has the form of "4:3", and "Sharp" differs from the
// accepted "sharp" by its capital alone, so matching has to respect case.
TEST(Settings, UnknownValueIsRefusedWithTheChoices) {
    struct Case {
        const char* name;
        const char* value;
        const char* choices;
    } cases[] = {
        {"DL07_VIDEO", "sdl", "window, terminal, none"}, {"DL07_AUDIO", "yes", "on, off"},
        {"DL07_ASPECT", "16:9", "4:3, square"},          {"DL07_SCALE", "Sharp", "sharp, integer"},
        {"DL07_SPEAKER", "loud", "filtered, raw"},
    };
    for (const Case& c : cases) {
        Environment env;
        env.values[c.name] = c.value;
        Settings s;
        std::string error;
        EXPECT_FALSE(host::read_settings(env.lookup(), s, error)) << c.name;
        // Name and value must stand together, as in "DL07_VIDEO=sdl", so that the user sees which
        // assignment to change.
        EXPECT_NE(error.find(std::string(c.name) + "=" + c.value), std::string::npos) << error;
        EXPECT_NE(error.find(c.choices), std::string::npos) << error;
        // This rules out a line end at the end of the message as well as inside it.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// A value from the environment reaches the terminal only as text of a
// line's length, its ends shown: an escape sequence, a line end or a flood
// would otherwise act on the user's terminal.
TEST(Settings, RefusedValueIsShownEscapedAndCutShort) {
    // The rows fix the form of a shown value. Control bytes and bytes that are not valid UTF-8
    // become \xNN, and a backslash is doubled so that it can't be taken for the start of such an
    // escape. A value with valid non-ASCII text or a space at its end stands in quotes. An
    // overlong value keeps its first 40 bytes and tells its full length.
    struct Case {
        const char* name;
        std::string value;
        std::string shown;  // what the message holds after "NAME="
    } cases[] = {
        {"DL07_VIDEO", "\x1b[31mred", "\\x1b[31mred"},
        {"DL07_AUDIO", "on\noff", "on\\x0aoff"},
        {"DL07_ASPECT", "4\\3", "4\\\\3"},
        {"DL07_SCALE", "sh\xc3\xa4rp", "'sh\xc3\xa4rp'"},
        {"DL07_VIDEO", "window ", "'window '"},
        {"DL07_SCALE", "sh\xe4rp", "sh\\xe4rp"},
        {"DL07_TIME", "12:00\r\x07", "12:00\\x0d\\x07"},
        {"DL07_SPEAKER", std::string(100000, 'x'), std::string(40, 'x') + "... (100000 bytes)"},
    };
    for (const Case& c : cases) {
        Environment env;
        env.values[c.name] = c.value;
        Settings s;
        std::string error;
        ASSERT_FALSE(host::read_settings(env.lookup(), s, error)) << c.name;
        // The space after the shown value proves that it ends there. Without it, a message that
        // went on with more of the raw value would match too.
        EXPECT_NE(error.find(std::string(c.name) + "=" + c.shown + " "), std::string::npos) << error;
        // The 100000-byte value shrinks to 58 characters (40 kept, 18 for the dots and the
        // length), which leaves room under 200 for the rest of the message.
        EXPECT_LT(error.size(), 200u) << c.name;
        EXPECT_TRUE(tests::harness::shows_as_text(error)) << c.name << ": " << error;
    }
}

// DL07_SPEAKER reaches the synthesizer as the speaker it names, and
// nothing else of the settings moves it.
TEST(Settings, TheSynthesizerSoundsThroughTheSpeakerTheSettingNames) {
    struct Case {
        std::map<std::string, std::string> values;
        host::sound::SpeakerResponse speaker;
    } cases[] = {
        {{}, host::sound::speaker_presets::filtered},
        {{{"DL07_SPEAKER", "filtered"}}, host::sound::speaker_presets::filtered},
        {{{"DL07_SPEAKER", "raw"}}, host::sound::speaker_presets::raw},
        {{{"DL07_SPEAKER", ""}}, host::sound::speaker_presets::filtered},
        {{{"DL07_SPEAKER", "raw"}, {"DL07_AUDIO", "off"}, {"DL07_TIME", "12:00:00.00"}},
         host::sound::speaker_presets::raw},
    };
    for (const Case& c : cases) {
        Environment env{c.values};
        Settings s;
        std::string error;
        ASSERT_TRUE(host::read_settings(env.lookup(), s, error)) << error;
        host::sound::SynthOptions options = host::synth_options(s);
        // The label on a failure is the value of the first variable in key order. For the row with
        // three variables that is the "off" of DL07_AUDIO, not the speaker.
        EXPECT_TRUE(options.speaker == c.speaker) << (c.values.empty() ? "none" : c.values.begin()->second);
        EXPECT_EQ(options.sample_rate, host::sound::SynthOptions{}.sample_rate);
    }
}

TEST(Settings, FixedTimeOfDay) {
    // The first three refused rows each go one past a limit (hour 24, minute 60, second 60). The
    // other four break the form: no hundredths, a one-digit hour, dashes for colons, and a letter
    // among the digits.
    struct Case {
        const char* value;
        bool valid;
        uint8_t h, m, s, c;
    } cases[] = {
        {"00:00:00.00", true, 0, 0, 0, 0},  {"23:59:59.99", true, 23, 59, 59, 99}, {"12:34:56.07", true, 12, 34, 56, 7},
        {"24:00:00.00", false, 0, 0, 0, 0}, {"12:60:00.00", false, 0, 0, 0, 0},    {"12:00:60.00", false, 0, 0, 0, 0},
        {"12:00:00", false, 0, 0, 0, 0},    {"1:00:00.00", false, 0, 0, 0, 0},     {"12-00-00.00", false, 0, 0, 0, 0},
        {"12:00:00.0x", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Environment env;
        env.values["DL07_TIME"] = c.value;
        Settings s;
        std::string error;
        ASSERT_EQ(host::read_settings(env.lookup(), s, error), c.valid) << c.value;
        // A refused row has no time to compare, and its zeros are fillers. What counts is that the
        // message names the variable.
        if (!c.valid) {
            EXPECT_NE(error.find("DL07_TIME"), std::string::npos);
            continue;
        }
        // The optional must hold a value before the lines below reach through it, since -> on an
        // empty optional is undefined.
        ASSERT_TRUE(s.fixed_time.has_value());
        EXPECT_EQ(s.fixed_time->hours, c.h);
        EXPECT_EQ(s.fixed_time->minutes, c.m);
        EXPECT_EQ(s.fixed_time->seconds, c.s);
        EXPECT_EQ(s.fixed_time->hundredths, c.c);
    }
}

}  // namespace
