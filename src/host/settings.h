// How a user steers the programs: a few settings, each with a short list of
// values or one written form, read once at start. dl07 reads them from its
// environment (DL07_SPEAKER=raw), dl07-capture from its options
// (--speaker raw) and from the environment, the page from its query
// (?speaker=raw). The catalogue below is the one list of them: each reader,
// each help and every test that lists settings goes by it.
#pragma once
#include <stddef.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/sound/synth_options.h"
#include "pc/dos.h"

namespace host {

enum class VideoChoice { automatic, window, terminal, none };
enum class AspectChoice { four_by_three, square };
enum class ScalingChoice { sharp, integer };

struct Settings {
    VideoChoice video = VideoChoice::automatic;
    bool audio = true;
    AspectChoice aspect = AspectChoice::four_by_three;
    ScalingChoice scaling = ScalingChoice::sharp;
    sound::SpeakerResponse speaker = sound::speaker_presets::filtered;
    // A fixed clock reading for the run's start, so that a test knows the
    // art colour the clock picks.
    std::optional<pc::dos::TimeOfDay> fixed_time;
    bool start_at_once = false;  // the page's: no click to start
};

// Who reads a setting, and where.
enum SettingReader : unsigned {
    dl07_environment = 1u << 0,     // dl07, as its variable
    capture_option = 1u << 1,       // dl07-capture, as --name
    capture_environment = 1u << 2,  // dl07-capture, as its variable, where no option gave it
    page_query = 1u << 3,           // the page, as name= in its query
};

// One value of a setting of a few, and what it sets.
struct SettingChoice {
    const char* word;
    void (*choose)(Settings& settings);
};

// A setting written in a form of its own.
struct SettingForm {
    const char* what;     // what a value must be: "a time of day"
    const char* pattern;  // how one is written: "HH:MM:SS.cc"
    const char* example;
    // False for anything not in the form, leaving `settings` as it was.
    bool (*take)(const char* value, Settings& settings);
};

struct Setting {
    const char* variable;  // DL07_SPEAKER: in the environment; null for one of the page's alone
    // speaker: the capture's --speaker, the page's speaker=; null for one
    // that neither reads.
    const char* name;
    unsigned readers;                        // SettingReader bits
    std::span<const SettingChoice> choices;  // the default first, or none for a form
    const SettingForm* form;

    bool read_by(SettingReader reader) const { return (readers & reader) != 0; }
    // The words it takes as a help lists them, `separator` between them, or
    // the form's pattern.
    std::string values(const char* separator) const;
    // False, leaving `settings` as it was, for anything but one of its
    // values: the empty value too, which only a reader may count as unset.
    bool take(const char* value, Settings& settings) const;
    // What a refusal says after the value as given ("NAME=value"): why,
    // and what to use instead.
    std::string refusal() const;
};

// The settings, each by name, for a help or a reader that names one.
namespace setting {
extern const Setting video, audio, aspect, scaling, speaker, time, start;
}

// Every setting, in the order the helps list them and the readers read
// them: the first refused is the one told.
std::span<const Setting* const> settings_catalogue();

// Environment lookup: the value of a variable, or null when it is not set.
using Lookup = std::function<const char*(const char* name)>;

// Reads each setting that `reader` reads from the environment, through
// `lookup`. An empty value counts as not set. False, with a one-line
// message naming the variable and the values it takes, for anything else
// not among them.
bool read_environment(SettingReader reader, const Lookup& lookup, Settings& settings, std::string& error);
// dl07's settings: read_environment for dl07_environment.
bool read_settings(const Lookup& lookup, Settings& settings, std::string& error);

// What the settings ask of the synthesizer, at its default rate: the one
// way from a setting to the sound, for dl07, the capture and the page.
sound::SynthOptions synth_options(const Settings& settings);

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
