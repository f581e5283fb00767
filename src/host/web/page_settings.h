// What a link can ask of the page, in its query: the same clock reading and
// speaker as dl07's DL07_TIME and DL07_SPEAKER, and starting without a click.
#pragma once
#include <optional>
#include <string>

#include "pc/dos.h"

namespace web {

struct PageSettings {
    std::optional<pc::dos::TimeOfDay> fixed_time;  // time=HH:MM:SS.cc
    bool speaker_filter = true;                    // speaker=filtered|raw
    bool start_at_once = false;                    // start=auto
};

// Each value is null when the query does not have it; empty counts as not
// set. False, with one line naming the parameter and its values, for
// anything else that is not in the list.
bool read_page_settings(const char* time, const char* speaker, const char* start, PageSettings& settings,
                        std::string& error);

}  // namespace web
