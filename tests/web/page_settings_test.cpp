// The page's query: dl07's own parser for the clock reading and the speaker,
// start=auto, and one line naming the parameter for anything else.
#include "host/web/page_settings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The query as URLSearchParams writes back time=, speaker= and start= with
// these values, each left out where null.
std::string query_of(const char* time, const char* speaker, const char* start) {
    // Null and empty are different inputs here: null leaves the parameter out, while "" writes its
    // name with nothing after the equals sign. Three nulls give an empty query, three empty
    // strings give "time=&speaker=&start=".
    std::string query;
    for (auto [name, value] : {std::pair{"time", time}, std::pair{"speaker", speaker}, std::pair{"start", start}}) {
        if (value == nullptr) continue;
        (query += query.empty() ? "" : "&") += std::string(name) + "=";
        // The value ends at its first NUL, so this helper cannot build a query holding %00; the
        // test of raw queries writes that one out by hand.
        for (const char* at = value; *at != '\0'; ++at) {
            // The cast comes first because std::isalnum is undefined for a negative char, which is
            // what a byte such as 0xC3 is where char is signed.
            unsigned char c = static_cast<unsigned char>(*at);
            // std::strchr would also match the terminator of its own string, but c is never NUL
            // inside this loop. Everything outside this set is escaped, so the colons of
            // 12:34:56.78 become %3A while its dot stays.
            if (std::isalnum(c) || std::strchr("*-._", c) != nullptr) {
                query += static_cast<char>(c);
            } else if (c == ' ') {
                query += '+';
            } else {
                // Room for exactly the percent sign, two hex digits and the terminator: 0x1B
                // becomes "%1B", and the two bytes of an accented e become "%C3%A9", one escape
                // for each byte.
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", c);
                query += escaped;
            }
        }
    }
    return query;
}

// Values pass through the encoder above and then the page's own decoding, so a case that quotes
// its value back in the message also proves that the round trip kept every byte.
bool read(const char* time, const char* speaker, const char* start, host::Settings& settings, std::string& error) {
    return host::web::read_page_settings(query_of(time, speaker, start), settings, error);
}

TEST(PageSettings, TakesWhatDl07TakesUnderTheQuerysNames) {
    // One character more than the forty that the message quotes, so this is the shortest value
    // that shows the ellipsis.
    const std::string long_time(41, 'x');
    struct Case {
        const char *time, *speaker, *start;
        bool ok;
        std::string message;
    } cases[] = {
        {nullptr, nullptr, nullptr, true, ""},
        {"", "", "", true, ""},
        {"00:00:00.00", "raw", "auto", true, ""},
        {"23:59:59.99", "filtered", nullptr, true, ""},
        {"24:00:00.00", nullptr, nullptr, false,
         "time=24:00:00.00 is not a time of day; use HH:MM:SS.cc, e.g. 00:00:00.00"},
        {"1:00:00.00", nullptr, nullptr, false,
         "time=1:00:00.00 is not a time of day; use HH:MM:SS.cc, e.g. 00:00:00.00"},
        {nullptr, "loud", nullptr, false, "speaker=loud is not one of its values; use one of: filtered, raw"},
        {nullptr, nullptr, "now", false, "start=now is not one of its values; use one of: auto"},
        {nullptr, "RAW", "auto", false, "speaker=RAW is not one of its values; use one of: filtered, raw"},
        {nullptr, nullptr, "\x1b[2J", false, "start=\\x1b[2J is not one of its values; use one of: auto"},
        // Quoted as typed, not as dl07 quotes a value for the terminal.
        {"\xC3\xA9t\xC3\xA9", nullptr, nullptr, false,
         "time=\xC3\xA9t\xC3\xA9 is not a time of day; use HH:MM:SS.cc, e.g. 00:00:00.00"},
        {nullptr, "<b>loud</b>", nullptr, false,
         "speaker=<b>loud</b> is not one of its values; use one of: filtered, raw"},
        {nullptr, nullptr, "\xC3\xA9\\", false, "start=\xC3\xA9\\ is not one of its values; use one of: auto"},
        {long_time.c_str(), nullptr, nullptr, false,
         "time=" + std::string(40, 'x') + "\xE2\x80\xA6 is not a time of day; use HH:MM:SS.cc, e.g. 00:00:00.00"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so neither a message nor a setting left by the case before can make
        // this one pass.
        host::Settings settings;
        std::string error;
        EXPECT_EQ(read(c.time, c.speaker, c.start, settings, error), c.ok) << error;
        // Accepted cases are compared too: their message must be the empty string.
        EXPECT_EQ(error, c.message);
    }
}

// The query as the browser writes it back: '+' a blank, %XX a byte, a
// parameter where it is first given, others left alone.
TEST(PageSettings, ReadsTheQueryAsTheBrowserWritesItBack) {
    struct Case {
        const char* query;
        bool ok;
        std::string message;
        // Compared only where ok is true; the refused cases fill it with {} merely to complete the
        // initializer.
        host::sound::SpeakerResponse speaker;
    } cases[] = {
        {"speaker=raw&speaker=loud", true, "", host::sound::speaker_presets::raw},
        {"speaker=loud&speaker=raw", false, "speaker=loud is not one of its values; use one of: filtered, raw", {}},
        {"%73peaker=r%61w", true, "", host::sound::speaker_presets::raw},
        {"speaker=ra+w", false, "speaker=ra w is not one of its values; use one of: filtered, raw", {}},
        {"speaker", true, "", host::sound::speaker_presets::filtered},
        {"speaker=&speaker=raw", true, "", host::sound::speaker_presets::filtered},
        {"volume=11&speaker=raw&video=none", true, "", host::sound::speaker_presets::raw},
        {"time=12%3A0%zz", false, "time=12:0%zz is not a time of day; use HH:MM:SS.cc, e.g. 00:00:00.00", {}},
        {"speaker=r%4", false, "speaker=r%4 is not one of its values; use one of: filtered, raw", {}},
        // A NUL ends no value early: the whole value is refused, and shown.
        {"speaker=raw%00loud", false, "speaker=raw\\x00loud is not one of its values; use one of: filtered, raw", {}},
        {"", true, "", host::sound::speaker_presets::filtered},
    };
    for (const Case& c : cases) {
        host::Settings settings;
        std::string error;
        EXPECT_EQ(host::web::read_page_settings(c.query, settings, error), c.ok) << c.query << ": " << error;
        EXPECT_EQ(error, c.message) << c.query;
        // After a refusal only the message is checked, so this test promises nothing about what
        // the settings then hold.
        if (c.ok) {
            EXPECT_TRUE(settings.speaker == c.speaker) << c.query;
        }
    }
}

// The four parts of the reading are all different numbers, so two fields swapped by the parser
// would show.
TEST(PageSettings, SetsTheClockReadingTheSpeakerAndTheStart) {
    host::Settings settings;
    std::string error;
    ASSERT_TRUE(read("12:34:56.78", "raw", "auto", settings, error));
    // An ASSERT, since the lines below dereference the optional and an EXPECT would let them run
    // on an empty one.
    ASSERT_TRUE(settings.fixed_time.has_value());
    EXPECT_EQ(settings.fixed_time->hours, 12);
    EXPECT_EQ(settings.fixed_time->minutes, 34);
    EXPECT_EQ(settings.fixed_time->seconds, 56);
    EXPECT_EQ(settings.fixed_time->hundredths, 78);
    EXPECT_EQ(settings.speaker, host::sound::speaker_presets::raw);
    EXPECT_TRUE(settings.start_at_once);

    // A second object, because the first already holds a time, the raw speaker and the start flag,
    // which would hide what an empty query gives.
    host::Settings defaults;
    ASSERT_TRUE(read(nullptr, nullptr, nullptr, defaults, error));
    EXPECT_FALSE(defaults.fixed_time.has_value());
    EXPECT_EQ(defaults.speaker, host::sound::speaker_presets::filtered);
    EXPECT_FALSE(defaults.start_at_once);
}

}  // namespace
