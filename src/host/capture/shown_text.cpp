#include "host/capture/shown_text.h"

namespace host::capture {

std::string shown_text(std::string_view text) {
    // Longer than any message of ffmpeg's; beyond it only the end is kept.
    constexpr size_t longest = 400;
    std::string shown;
    if (text.size() > longest) {
        text = text.substr(text.size() - longest);
        shown = "...";
    }
    static const char hex[] = "0123456789abcdef";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            shown += "\\x";
            shown += hex[c >> 4];
            shown += hex[c & 15];
        } else {
            shown += ch;
        }
    }
    return shown;
}

}  // namespace host::capture
