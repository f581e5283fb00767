// UTF-8 as the front ends read and write it: the settings' messages, the
// terminal's glyphs, the page's query values and screen-reader words.
#pragma once
#include <stddef.h>

#include <string>
#include <string_view>

namespace host {

// The code point of the UTF-8 sequence at `at`, moving past it; a byte that
// starts no well-formed sequence (an overlong form, a surrogate, past
// U+10FFFF, cut short) gives `not_a_character` and moves one on.
constexpr char32_t not_a_character = 0xFFFFFFFF;
char32_t next_code_point(std::string_view text, size_t& at);
void append_utf8(std::string& out, char32_t c);

}  // namespace host
