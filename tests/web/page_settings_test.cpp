// The page's query: dl07's own parser for the clock reading and the speaker,
// start=auto, and one line naming the parameter for anything else.
#include "host/web/page_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(PageSettings, TakesWhatDl07TakesUnderTheQuerysNames) {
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
        {"24:00:00.00", nullptr, nullptr, false, "time=24:00:00.00 is not a time of day; use HH:MM:SS.cc, e.g. 00:00:00.00"},
        {"1:00:00.00", nullptr, nullptr, false, "time=1:00:00.00 is not a time of day; use HH:MM:SS.cc, e.g. 00:00:00.00"},
        {nullptr, "loud", nullptr, false, "speaker=loud is not one of its values; use one of: filtered, raw"},
        {nullptr, nullptr, "now", false, "start=now is not one of its values; use one of: auto"},
        {nullptr, "RAW", "auto", false, "speaker=RAW is not one of its values; use one of: filtered, raw"},
        {nullptr, nullptr, "\x1b[2J", false, "start=\\x1b[2J is not one of its values; use one of: auto"},
        // Quoted as typed, not as dl07 quotes a value for the terminal.
        {"\xC3\xA9t\xC3\xA9", nullptr, nullptr, false, "time=\xC3\xA9t\xC3\xA9 is not a time of day; use HH:MM:SS.cc, e.g. 00:00:00.00"},
        {nullptr, "<b>loud</b>", nullptr, false, "speaker=<b>loud</b> is not one of its values; use one of: filtered, raw"},
        {nullptr, nullptr, "\xC3\xA9\\", false, "start=\xC3\xA9\\ is not one of its values; use one of: auto"},
        {long_time.c_str(), nullptr, nullptr, false,
         "time=" + std::string(40, 'x') + "\xE2\x80\xA6 is not a time of day; use HH:MM:SS.cc, e.g. 00:00:00.00"},
    };
    for (const Case& c : cases) {
        web::PageSettings settings;
        std::string error;
        EXPECT_EQ(web::read_page_settings(c.time, c.speaker, c.start, settings, error), c.ok) << error;
        EXPECT_EQ(error, c.message);
    }
}

TEST(PageSettings, SetsTheClockReadingTheSpeakerAndTheStart) {
    web::PageSettings settings;
    std::string error;
    ASSERT_TRUE(web::read_page_settings("12:34:56.78", "raw", "auto", settings, error));
    ASSERT_TRUE(settings.fixed_time.has_value());
    EXPECT_EQ(settings.fixed_time->hours, 12);
    EXPECT_EQ(settings.fixed_time->minutes, 34);
    EXPECT_EQ(settings.fixed_time->seconds, 56);
    EXPECT_EQ(settings.fixed_time->hundredths, 78);
    EXPECT_FALSE(settings.speaker_filter);
    EXPECT_TRUE(settings.start_at_once);

    web::PageSettings defaults;
    ASSERT_TRUE(web::read_page_settings(nullptr, nullptr, nullptr, defaults, error));
    EXPECT_FALSE(defaults.fixed_time.has_value());
    EXPECT_TRUE(defaults.speaker_filter);
    EXPECT_FALSE(defaults.start_at_once);
}

}  // namespace
