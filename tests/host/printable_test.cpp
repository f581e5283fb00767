#include "host/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "support/shown_text.h"

namespace {

// A value's ends show in a sentence, what it holds shows as it is where a
// terminal draws it harmlessly, and anything else is spelt out.
TEST(Printable, EachValueIsShownAsTheUserTypedIt) {
    struct Case {
        std::string value;
        std::string shown;
    } cases[] = {
        {"sdl", "sdl"},
        {"--bogus", "--bogus"},
        {"12:00", "12:00"},
        {"", "''"},
        {"window ", "'window '"},
        {" ", "' '"},
        {"a b", "'a b'"},
        {"it's", "'it\\'s'"},
        {"say \"hi\"", "'say \"hi\"'"},
        {"sh\xc3\xa4rp", "'sh\xc3\xa4rp'"},          // ä, valid UTF-8
        {"\xe2\x80\x83x", "'\xe2\x80\x83x'"},        // an em space, bounded by the quotes
        {"\xf0\x9f\x8e\xb5", "'\xf0\x9f\x8e\xb5'"},  // a four-byte character
        {"\x1b[31mred", "\\x1b[31mred"},
        {"on\noff", "on\\x0aoff"},
        {"tab\t", "tab\\x09"},
        {"del\x7f", "del\\x7f"},
        {"4\\3", "4\\\\3"},
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},                              // C1 CSI, a control in UTF-8
        {"sh\xe4rp", "sh\\xe4rp"},                     // Latin-1, not UTF-8
        {"\xc3", "\\xc3"},                             // cut short
        {"\xc0\xaf", "\\xc0\\xaf"},                    // overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
        {"\x80x", "\\x80x"},                           // a lone continuation byte
        {std::string(100000, 'y'), std::string(40, 'y') + "... (100000 bytes)"},
        {std::string(39, 'y') + "\xc3\xa4" + "z",
         std::string(39, 'y') + "... (42 bytes)"},  // cut at a character's start
        {std::string(50, ' '), "'" + std::string(40, ' ') + "'... (50 bytes)"},
    };
    for (const Case& c : cases) {
        std::string shown = host::printable(c.value);
        EXPECT_EQ(shown, c.shown) << "value of " << c.value.size() << " bytes";
        EXPECT_TRUE(tests::harness::shows_as_text(shown)) << shown;
    }
}

}  // namespace
