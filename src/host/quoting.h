// How a value from outside (a setting, an argument, an option's value) is
// shown in a one-line message, so that the user sees exactly what was
// given and nothing in it can act on the terminal.
#pragma once
#include <string>
#include <string_view>

namespace host {

// The value as a message shows it:
// - printable ASCII and valid UTF-8 as they are; a backslash as \\;
// - a control byte (C0, DEL, or a C1 control in UTF-8) and every byte of an
//   invalid sequence as \xNN;
// - between single quotes when its ends would not show in a sentence: when
//   it is empty (''), or holds a blank, a quote (shown \' within) or any
//   character beyond ASCII, whose look may hide a blank;
// - cut after 40 bytes, at a character's start, with the number of bytes it
//   had: 'xxx'... (100000 bytes).
std::string quoted(std::string_view value);

}  // namespace host
