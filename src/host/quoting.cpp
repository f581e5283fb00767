#include "host/quoting.h"

#include <stddef.h>

namespace host {

namespace {

// Long enough for any mistyped value, short enough for one line.
constexpr size_t longest_shown = 40;

// The length of the valid UTF-8 sequence of a character that is not a
// control at the start of `text`, or 0. Overlong forms, surrogates and
// code points past U+10FFFF are not valid; C1 controls (U+0080 to U+009F)
// act on some terminals as their escape sequences do.
size_t shown_character_length(std::string_view text) {
    auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    auto continuation = [&](size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
        return byte(i) >= low && byte(i) <= high;
    };
    unsigned lead = byte(0);
    if (lead >= 0x20 && lead < 0x7F) return 1;
    if (lead == 0xC2) return continuation(1, 0xA0) ? 2 : 0;
    if (lead > 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

std::string quoted(std::string_view value) {
    static const char hex[] = "0123456789abcdef";
    std::string shown;
    bool needs_quotes = value.empty();
    size_t used = 0;
    while (used < value.size()) {
        size_t length = shown_character_length(value.substr(used));
        if (used + (length == 0 ? 1 : length) > longest_shown) break;
        char c = value[used];
        if (length == 0) {
            auto b = static_cast<unsigned char>(c);
            shown += "\\x";
            shown += hex[b >> 4];
            shown += hex[b & 15];
            length = 1;
        } else if (c == '\\') {
            shown += "\\\\";
        } else if (c == '\'') {
            shown += "\\'";
            needs_quotes = true;
        } else {
            shown.append(value.substr(used, length));
            needs_quotes = needs_quotes || c == ' ' || c == '"' || length > 1;
        }
        used += length;
    }
    if (needs_quotes) shown = "'" + shown + "'";
    if (used < value.size()) shown += "... (" + std::to_string(value.size()) + " bytes)";
    return shown;
}

}  // namespace host
