// What a link can ask of the page, in its query: the catalogue's settings
// that the page reads (host/settings.h), under their names there, such as
// the clock reading and the speaker of dl07's DL07_TIME and DL07_SPEAKER
// (time=, speaker=), and start=auto to start without a click.
#pragma once
#include <string>
#include <string_view>

#include "host/settings.h"

namespace host::web {

// `query` as the page's script hands it over, in the form a browser's
// URLSearchParams writes it back: name=value pairs between '&', '+' for a
// blank and %XX for each other byte that is not a letter, a digit or one
// of *-._. A parameter given twice is read where it is first given; an
// empty value counts as not set. False, with one line naming the
// parameter and its values, for anything else not among them.
bool read_page_settings(std::string_view query, host::Settings& settings, std::string& error);

// What the query gave, as every export of the module reads it.
host::Settings& page_settings();

}  // namespace host::web
