// How a user steers dl07: a few environment settings, each with a short list
// of values, read once at start.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pc/dos.h"

namespace host {

enum class VideoChoice { automatic, window, terminal, none };
enum class AspectChoice { four_by_three, square };
enum class ScalingChoice { sharp, integer };

struct Settings {
    VideoChoice video = VideoChoice::automatic;  // DL07_VIDEO
    bool audio = true;                           // DL07_AUDIO
    AspectChoice aspect = AspectChoice::four_by_three;  // DL07_ASPECT
    ScalingChoice scaling = ScalingChoice::sharp;       // DL07_SCALE
    bool speaker_filter = true;                         // DL07_SPEAKER
    // DL07_TIME: a fixed clock reading for the run's start, so that a test
    // knows the art colour the clock picks.
    std::optional<pc::dos::TimeOfDay> fixed_time;
};

// Environment lookup: the value of a variable, or null when it is not set.
using Lookup = std::function<const char*(const char* name)>;

// An empty value counts as not set. False, with a one-line message naming
// the variable and the values it takes, for anything else not in the list.
bool read_settings(const Lookup& lookup, Settings& settings, std::string& error);

// A value from outside (a setting, an argument, an option's value) as a
// one-line message shows it, so that the user sees exactly what was given
// and nothing in it can act on the terminal:
// - printable ASCII and valid UTF-8 as they are; a backslash as \\;
// - a control byte (C0, DEL, or a C1 control in UTF-8) and every byte of an
//   invalid sequence as \xNN;
// - between single quotes when its ends would not show in a sentence: when
//   it is empty (''), or holds a blank, a quote (shown \' within) or any
//   character beyond ASCII, whose look may hide a blank;
// - cut after 40 bytes, at a character's start, with the number of bytes it
//   had: 'xxx'... (100000 bytes).
std::string printable(std::string_view value);

}  // namespace host
