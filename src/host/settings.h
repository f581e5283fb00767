// How a user steers dl07: a few environment settings, each with a short list
// of values, read once at start.
#pragma once
#include <functional>
#include <optional>
#include <string>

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

}  // namespace host
