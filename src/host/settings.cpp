#include "host/settings.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "host/quoting.h"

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
    error = std::string(name) + "=" + quoted(value) + " is not one of its values; use one of: " + list;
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

}  // namespace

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
            error = "DL07_TIME=" + quoted(time) + " is not a time of day; use HH:MM:SS.cc, e.g. 00:00:00.00";
            return false;
        }
        s.fixed_time = t;
    }
    return true;
}

}  // namespace host
