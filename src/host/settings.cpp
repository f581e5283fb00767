#include "host/settings.h"

#include <cstring>
#include <initializer_list>
#include <utility>

namespace host {

namespace {

template <typename T>
bool choose(const Lookup& lookup, const char* name, std::initializer_list<std::pair<const char*, T>> choices, T& out,
            std::string& error) {
    const char* value = lookup(name);
    if (value == nullptr || *value == '\0') return true;
    std::string list;
    for (const auto& [word, choice] : choices) {
        if (std::strcmp(value, word) == 0) {
            out = choice;
            return true;
        }
        list += list.empty() ? "" : ", ";
        list += word;
    }
    error = std::string(name) + "=" + printable(value) + " is not one of its values; use one of: " + list;
    return false;
}

// HH:MM:SS.cc, each field two digits.
bool parse_time(const char* text, pc::dos::TimeOfDay& time) {
    if (std::strlen(text) != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return false;
    int fields[4];
    for (int i = 0; i < 4; ++i) {
        char hi = text[i * 3], lo = text[i * 3 + 1];
        if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return false;
        fields[i] = (hi - '0') * 10 + (lo - '0');
    }
    if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59) return false;
    time = {static_cast<uint8_t>(fields[0]), static_cast<uint8_t>(fields[1]), static_cast<uint8_t>(fields[2]),
            static_cast<uint8_t>(fields[3])};
    return true;
}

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

std::string printable(std::string_view value) {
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

bool read_settings(const Lookup& lookup, Settings& s, std::string& error) {
    if (!choose<VideoChoice>(lookup, "DL07_VIDEO",
                             {{"window", VideoChoice::window}, {"terminal", VideoChoice::terminal}, {"none", VideoChoice::none}},
                             s.video, error))
        return false;
    if (!choose<bool>(lookup, "DL07_AUDIO", {{"on", true}, {"off", false}}, s.audio, error)) return false;
    if (!choose<AspectChoice>(lookup, "DL07_ASPECT",
                              {{"4:3", AspectChoice::four_by_three}, {"square", AspectChoice::square}}, s.aspect, error))
        return false;
    if (!choose<ScalingChoice>(lookup, "DL07_SCALE", {{"sharp", ScalingChoice::sharp}, {"integer", ScalingChoice::integer}},
                               s.scaling, error))
        return false;
    if (!choose<bool>(lookup, "DL07_SPEAKER", {{"filtered", true}, {"raw", false}}, s.speaker_filter, error)) return false;
    const char* time = lookup("DL07_TIME");
    if (time != nullptr && *time != '\0') {
        pc::dos::TimeOfDay t{};
        if (!parse_time(time, t)) {
            error = "DL07_TIME=" + printable(time) + " is not a time of day; use HH:MM:SS.cc, e.g. 00:00:00.00";
            return false;
        }
        s.fixed_time = t;
    }
    return true;
}

}  // namespace host
