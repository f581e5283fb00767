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

char32_t next_code_point(std::string_view text, size_t& at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    int length = lead < 0x80                    ? 1
                 : lead >= 0xC2 && lead <= 0xDF ? 2
                 : lead >= 0xE0 && lead <= 0xEF ? 3
                 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                : 0;
    if (length == 0 || at + static_cast<size_t>(length) > text.size()) {
        ++at;
        return length == 1 ? lead : not_a_character;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        unsigned char next = byte(at + static_cast<size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++at;
            return not_a_character;
        }
        c = c << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode's last are not characters.
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || in(c, 0xD800, 0xDFFF) || c > 0x10FFFF) {
        ++at;
        return not_a_character;
    }
    at += static_cast<size_t>(length);
    return c;
}

void append_utf8(char32_t c, std::string& out) {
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
            append_utf8(ellipsis, shown);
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
