/*
 * Turns the query's three values into PageSettings: time and speaker go through the parser that
 * also serves dl07's environment variables, while start is checked here. Time and speaker are read
 * first, so a bad one is reported before start is looked at.
 */
#include "host/web/page_settings.h"

#include <cstring>

#include "host/settings.h"

namespace web {

namespace {

// dl07's own settings parser, asked under the environment's names; its
// message then names the query parameter instead.
bool read_as_environment(const char* time, const char* speaker, PageSettings& settings, std::string& error) {
    host::Settings parsed;
    auto lookup = [&](const char* name) -> const char* {
        if (std::strcmp(name, "DL07_TIME") == 0) return time;
        if (std::strcmp(name, "DL07_SPEAKER") == 0) return speaker;
        return nullptr;
    };
    if (!host::read_settings(lookup, parsed, error)) {
        // Only a message that begins with the variable's name is changed: "DL07_TIME=..." becomes
        // "time=...".
        for (auto [variable, parameter] : {std::pair{"DL07_TIME", "time"}, std::pair{"DL07_SPEAKER", "speaker"}})
            if (error.rfind(variable, 0) == 0) error.replace(0, std::strlen(variable), parameter);
        return false;
    }
    // Reached only after a successful parse, so a refused time or speaker leaves the caller's
    // settings as they were.
    settings.fixed_time = parsed.fixed_time;
    settings.speaker_filter = parsed.speaker_filter;
    return true;
}

}  // namespace

bool read_page_settings(const char* time, const char* speaker, const char* start, PageSettings& settings,
                        std::string& error) {
    if (!read_as_environment(time, speaker, settings, error)) return false;
    if (start != nullptr && *start != '\0') {
        if (std::strcmp(start, "auto") != 0) {
            error = "start=" + host::printable(start) + " is not one of its values; use one of: auto";
            return false;
        }
        settings.start_at_once = true;
    }
    return true;
}

}  // namespace web
