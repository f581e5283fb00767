/*
 * Turns UTF-8 into code points one at a time, the lead byte giving the length and each following
 * byte six more bits, and turns code points back into UTF-8.
 */
#include "host/utf8.h"

namespace host {

// `at` must be below text.size(), since the lead byte is read before any check.
char32_t next_code_point(std::string_view text, size_t& at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    // C0 and C1 could only begin overlong forms, and F5 upwards only values past U+10FFFF.
    int length = lead < 0x80                    ? 1
                 : lead >= 0xC2 && lead <= 0xDF ? 2
                 : lead >= 0xE0 && lead <= 0xEF ? 3
                 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                : 0;
    if (length == 0 || at + static_cast<size_t>(length) > text.size()) {
        ++at;
        return length == 1 ? lead : not_a_character;
    }
    // The mask keeps the lead's payload bits: for E2 82 AC it is 0x0F, leaving 2, and the loop
    // makes 0x82, then 0x20AC.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        unsigned char next = byte(at + static_cast<size_t>(i));
        if ((next & 0xC0) != 0x80) {
            // Only the lead is skipped, so a character beginning inside the broken sequence is
            // still found.
            ++at;
            return not_a_character;
        }
        c = c << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode's last are not characters.
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        ++at;
        return not_a_character;
    }
    at += static_cast<size_t>(length);
    return c;
}

// `c` is not checked here. 0xE9 takes the two-byte branch and becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace host
