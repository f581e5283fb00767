// A query value as the page quotes it and as the stage draws it: the
// characters typed, the ones that would act instead of show as escapes,
// a long one cut between whole characters.
#include "host/web/typed_text.h"

#include <gtest/gtest.h>

namespace {

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(TypedText, QuotesTheValueAsTypedAndCutsItBetweenCharacters) {
    const std::string e_acute = "\xC3\xA9", combining_acute = "\xCC\x81", ellipsis = "\xE2\x80\xA6";
    const std::string flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";  // two regional indicators
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    struct Case {
        std::string value, shown;
    } cases[] = {
        {"12:00", "12:00"},
        {e_acute + "t" + e_acute, e_acute + "t" + e_acute},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"<b>bold</b>", "<b>bold</b>"},
        {"<img src=x onerror=alert(1)>", "<img src=x onerror=alert(1)>"},
        {"a\\b", "a\\b"},
        {"line\nend\x1b[2J\x7f", "line\\x0aend\\x1b[2J\\x7f"},
        {"\xC2\x85", "\\xc2\\x85"},  // a control of the Latin-1 block
        {"\xE2\x80\xAE"
         "abc",
         "\\xe2\\x80\\xae"
         "abc"},              // right-to-left override
        {"\xC3(", "\\xc3("},  // a sequence cut short
        {"\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80", "\\xc0\\xaf\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80"},
        {repeated(e_acute, 40), repeated(e_acute, 40)},
        {repeated(e_acute, 41), repeated(e_acute, 40) + ellipsis},
        {repeated("a", 39) + "e" + combining_acute + "zz", repeated("a", 39) + "e" + combining_acute + ellipsis},
        {repeated(flag, 41), repeated(flag, 40) + ellipsis},
        {repeated("a", 39) + family + "b", repeated("a", 39) + family + ellipsis},
        {repeated("\n", 41), repeated("\\x0a", 40) + ellipsis},
    };
    for (const Case& c : cases) EXPECT_EQ(host::web::shown_value(c.value), c.shown) << c.value;
}

TEST(TypedText, DrawsEachCharacterByItsCodePage437Glyph) {
    struct Case {
        std::string text, codes;
    } cases[] = {
        {"Click or press", "Click or press"},
        {"caf\xC3\xA9 \xC3\x85", "caf\x82 \x8F"},
        {"e\xCC\x81", "e"},  // the accent has no cell of its own
        {"cut\xE2\x80\xA6", "cut..."},
        {"\xE2\x98\xBA\xE2\x8C\x82\xE2\x96\x91", "\x01\x7F\xB0"},  // smiley, house, light shade
        {"\xE6\x97\xA5 \x01 \xFF", "? ? ?"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::web::to_cp437(c.text), c.codes) << c.text;
}

}  // namespace
