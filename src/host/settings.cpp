#include "host/settings.h"

#include <cstring>

#include "host/utf8.h"

namespace host {

namespace {

// HH:MM:SS.cc, each field two digits.
bool parse_time(const char* text, pc::dos::TimeOfDay& time) {
    // The length check comes first, so the fixed positions read here and below all lie inside the
    // text.
    if (std::strlen(text) != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return false;
    int fields[4];
    for (int i = 0; i < 4; ++i) {
        // Fields start at 0, 3, 6 and 9: in 12:34:56.78, i = 2 reads '5' and '6' and gives 56.
        char hi = text[i * 3], lo = text[i * 3 + 1];
        if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return false;
        fields[i] = (hi - '0') * 10 + (lo - '0');
    }
    // The hundredths need no check, as two digits cannot exceed 99.
    if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59) return false;
    time = {static_cast<uint8_t>(fields[0]), static_cast<uint8_t>(fields[1]), static_cast<uint8_t>(fields[2]),
            static_cast<uint8_t>(fields[3])};
    return true;
}

bool take_time(const char* value, Settings& settings) {
    pc::dos::TimeOfDay time{};
    if (!parse_time(value, time)) return false;
    settings.fixed_time = time;
    return true;
}

constexpr SettingChoice video_choices[] = {
    {"window", [](Settings& s) { s.video = VideoChoice::window; }},
    {"terminal", [](Settings& s) { s.video = VideoChoice::terminal; }},
    {"none", [](Settings& s) { s.video = VideoChoice::none; }},
};
constexpr SettingChoice audio_choices[] = {
    {"on", [](Settings& s) { s.audio = true; }},
    {"off", [](Settings& s) { s.audio = false; }},
};
constexpr SettingChoice aspect_choices[] = {
    {"4:3", [](Settings& s) { s.aspect = AspectChoice::four_by_three; }},
    {"square", [](Settings& s) { s.aspect = AspectChoice::square; }},
};
constexpr SettingChoice scaling_choices[] = {
    {"sharp", [](Settings& s) { s.scaling = ScalingChoice::sharp; }},
    {"integer", [](Settings& s) { s.scaling = ScalingChoice::integer; }},
};
constexpr SettingChoice speaker_choices[] = {
    {"filtered", [](Settings& s) { s.speaker = sound::speaker_presets::filtered; }},
    {"raw", [](Settings& s) { s.speaker = sound::speaker_presets::raw; }},
};
constexpr SettingForm time_form = {"a time of day", "HH:MM:SS.cc", "00:00:00.00", take_time};
constexpr SettingChoice start_choices[] = {
    {"auto", [](Settings& s) { s.start_at_once = true; }},
};

constexpr unsigned everywhere = dl07_environment | capture_option | capture_environment | page_query;

}  // namespace

// The capture has no window to place or scale, nor sound to switch off, and
// the page a browser's own window and sound: each takes only what shapes
// what it makes.
namespace setting {
constexpr Setting video{"DL07_VIDEO", nullptr, dl07_environment, video_choices, nullptr};
constexpr Setting audio{"DL07_AUDIO", nullptr, dl07_environment, audio_choices, nullptr};
// dl07's shapes a window; the capture's only tells viewers how to show its
// files, which is the capture's own choice to make.
constexpr Setting aspect{"DL07_ASPECT", "aspect", dl07_environment | capture_option, aspect_choices, nullptr};
constexpr Setting scaling{"DL07_SCALE", nullptr, dl07_environment, scaling_choices, nullptr};
constexpr Setting speaker{"DL07_SPEAKER", "speaker", everywhere, speaker_choices, nullptr};
constexpr Setting time{"DL07_TIME", "time", everywhere, {}, &time_form};
constexpr Setting start{nullptr, "start", page_query, start_choices, nullptr};
}  // namespace setting

namespace {

constexpr const Setting* catalogue[] = {&setting::video,   &setting::audio, &setting::aspect, &setting::scaling,
                                        &setting::speaker, &setting::time,  &setting::start};

// A reader looks a setting up by the name it reads it under, and knows it
// by its values or its form.
constexpr bool readable(const Setting& s) {
    bool by_variable = (s.readers & (dl07_environment | capture_environment)) != 0;
    bool by_name = (s.readers & (capture_option | page_query)) != 0;
    return (s.variable != nullptr || !by_variable) && (s.name != nullptr || !by_name) &&
           (s.form != nullptr) != !s.choices.empty();
}
static_assert(
    [] {
        for (const Setting* s : catalogue)
            if (!readable(*s)) return false;
        return true;
    }(),
    "each setting has a name for every reader of it, and either values or a form");

// Long enough for any mistyped value, short enough for one line.
constexpr size_t longest_shown = 40;

// The length of the valid UTF-8 sequence at the start of `text` of a
// character that is not a control, or 0. C1 controls (U+0080 to U+009F)
// act on some terminals as their escape sequences do.
size_t shown_character_length(std::string_view text) {
    size_t length = 0;
    char32_t c = next_code_point(text, length);
    return c == not_a_character || c < 0x20 || (c >= 0x7F && c <= 0x9F) ? 0 : length;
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

std::span<const Setting* const> settings_catalogue() { return catalogue; }

std::string Setting::values(const char* separator) const {
    if (form != nullptr) return form->pattern;
    std::string list;
    for (const SettingChoice& choice : choices) (list += list.empty() ? "" : separator) += choice.word;
    return list;
}

bool Setting::take(const char* value, Settings& settings) const {
    if (form != nullptr) return form->take(value, settings);
    for (const SettingChoice& choice : choices) {
        if (std::strcmp(value, choice.word) != 0) continue;
        choice.choose(settings);
        return true;
    }
    return false;
}

std::string Setting::refusal() const {
    if (form != nullptr)
        return std::string(" is not ") + form->what + "; use " + form->pattern + ", e.g. " + form->example;
    return " is not one of its values; use one of: " + values(", ");
}

bool read_environment(SettingReader reader, const Lookup& lookup, Settings& settings, std::string& error) {
    for (const Setting* setting : catalogue) {
        if (!setting->read_by(reader)) continue;
        const char* value = lookup(setting->variable);
        if (value == nullptr || *value == '\0' || setting->take(value, settings)) continue;
        error = std::string(setting->variable) + "=" + printable(value) + setting->refusal();
        return false;
    }
    return true;
}

bool read_settings(const Lookup& lookup, Settings& settings, std::string& error) {
    return read_environment(dl07_environment, lookup, settings, error);
}

sound::SynthOptions synth_options(const Settings& settings) {
    sound::SynthOptions options;
    options.speaker = settings.speaker;
    return options;
}

}  // namespace host
