#include "host/web/page_settings.h"

#include <cstring>
#include <tuple>

#include "host/settings.h"
#include "host/web/typed_text.h"

namespace web {

namespace {

// dl07's own settings parser, asked under the environment's names; its
// message then names the query parameter instead, and shows the value as
// the page shows typed text: dl07 quotes it as a shell would take it back,
// which a visitor who typed it into a link has no use for.
bool read_as_environment(const char* time, const char* speaker, PageSettings& settings, std::string& error) {
    host::Settings parsed;
    auto lookup = [&](const char* name) -> const char* {
        if (std::strcmp(name, "DL07_TIME") == 0) return time;
        if (std::strcmp(name, "DL07_SPEAKER") == 0) return speaker;
        return nullptr;
    };
    if (!host::read_settings(lookup, parsed, error)) {
        for (auto [variable, parameter, value] : {std::tuple{"DL07_TIME", "time", time},
                                                  std::tuple{"DL07_SPEAKER", "speaker", speaker}}) {
            if (value == nullptr) continue;
            std::string quoted = std::string(variable) + "=" + host::printable(value);
            if (error.rfind(quoted, 0) == 0) error.replace(0, quoted.size(), std::string(parameter) + "=" + shown_value(value));
        }
        return false;
    }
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
            error = "start=" + shown_value(start) + " is not one of its values; use one of: auto";
            return false;
        }
        settings.start_at_once = true;
    }
    return true;
}

}  // namespace web
