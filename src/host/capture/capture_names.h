// The names a capture gives its files in OUTDIR, and the ones it uses on the
// way there: every file is made under a temporary name of its own,
// ".NAME.XXXXXX.partial" with six random letters or digits, created new, so
// that no link planted beforehand can be followed and no two captures ever
// share one. Whatever such a name a killed capture left behind (or an earlier
// version's ".NAME.partial") is removed by the next capture.
#pragma once
#include <string>
#include <string_view>

namespace host::capture {

inline constexpr const char* capture_file_names[] = {"dl07.wav", "title.png", "credits.png", "dl07.mkv", "dl07.mp4"};
// The scratch files a capture makes on the way, each under a temporary name
// too: the two halves of dl07.mp4, the probe of a folder, and the journal
// on its way to its name.
inline constexpr const char* mp4_picture_half = "dl07.mp4-picture";
inline constexpr const char* mp4_sound_half = "dl07.mp4-sound";
inline constexpr const char* folder_probe = "dl07-capture-probe";
inline constexpr const char* journal_on_its_way = "dl07-capture.journal";

bool is_capture_file_name(std::string_view name);
// A fresh temporary name for `name`.
std::string temporary_name(std::string_view name);
// Whether `entry` is a temporary name made for `name`.
bool is_temporary_of(std::string_view entry, std::string_view name);
// Whether `entry` is a temporary of a capture, of this version or an earlier one.
bool is_leftover(std::string_view entry);

}  // namespace host::capture
