// Text from outside that a message repeats whole, a path or an encoder's
// complaint, with its control characters escaped so it cannot steer the
// terminal. Unlike a setting's value it is not cut at the front: its end
// (a file name, "No space left on device") is what tells.
#pragma once
#include <string>
#include <string_view>

namespace host::capture {

std::string shown_text(std::string_view text);

}  // namespace host::capture
