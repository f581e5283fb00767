#include "host/web/typed_text.h"

#include "host/picture/cp437.h"

namespace host::web {

namespace {

// Long enough for any mistyped value, short enough for one line; dl07's own
// messages cut at the same length.
constexpr int longest_shown = 40;
constexpr char32_t joiner = 0x200D, ellipsis = 0x2026;

bool in(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

bool is_regional_indicator(char32_t c) { return in(c, 0x1F1E6, 0x1F1FF); }

bool extends_character(char32_t c) {
    return in(c, 0x0300, 0x036F) || in(c, 0x0483, 0x0489) || in(c, 0x1AB0, 0x1AFF) || in(c, 0x1DC0, 0x1DFF) ||
           in(c, 0x20D0, 0x20FF) || in(c, 0xFE00, 0xFE0F) || in(c, 0xFE20, 0xFE2F) || c == joiner ||
           in(c, 0x1F3FB, 0x1F3FF) || in(c, 0xE0020, 0xE007F) || in(c, 0xE0100, 0xE01EF);
}

// Characters that do something to the line instead of showing: controls,
// and the marks that change the direction of the text that follows.
bool acts_instead_of_showing(char32_t c) {
    return c < 0x20 || in(c, 0x7F, 0x9F) || c == 0x200E || c == 0x200F || in(c, 0x202A, 0x202E) ||
           in(c, 0x2066, 0x2069);
}

void escape_bytes(std::string_view bytes, std::string& out) {
    static const char hex[] = "0123456789abcdef";
    for (unsigned char byte : bytes) {
        out += "\\x";
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
}

}  // namespace

bool CharacterBreaks::starts_character(char32_t c) {
    bool joins = previous_ != 0 &&
                 (extends_character(c) || previous_ == joiner || (is_regional_indicator(c) && odd_regional_run_));
    odd_regional_run_ = is_regional_indicator(c) && !odd_regional_run_;
    previous_ = c;
    return !joins;
}

std::string shown_value(std::string_view value) {
    std::string shown;
    CharacterBreaks breaks;
    int characters = 0;
    for (size_t at = 0; at < value.size();) {
        size_t from = at;
        char32_t c = next_code_point(value, at);
        bool starts = c == not_a_character || breaks.starts_character(c);
        if (starts && ++characters > longest_shown) {
            append_utf8(shown, ellipsis);
            break;
        }
        if (c == not_a_character || acts_instead_of_showing(c)) escape_bytes(value.substr(from, at - from), shown);
        else shown.append(value.substr(from, at - from));
    }
    return shown;
}

std::string to_cp437(std::string_view text) {
    std::string codes;
    CharacterBreaks breaks;
    for (size_t at = 0; at < text.size();) {
        char32_t c = next_code_point(text, at);
        if (c != not_a_character && !breaks.starts_character(c)) continue;
        if (c == ellipsis) {
            codes += "...";
            continue;
        }
        int code = '?';
        if (in(c, 0x20, 0x7E)) {
            code = static_cast<int>(c);
        } else if (c != not_a_character && !acts_instead_of_showing(c)) {
            // Past ASCII, the glyphs of letters and signs first, then the pictures of the control codes.
            for (int step = 0x80; step < 0x80 + 0xA0; ++step) {
                int candidate = step < 0x100 ? step : step == 0x100 ? 0x7F : step - 0x100;
                if (picture::cp437::to_unicode[candidate] == c) {
                    code = candidate;
                    break;
                }
            }
        }
        codes += static_cast<char>(code);
    }
    return codes;
}

}  // namespace host::web
