// What the tests and the fuzz targets hold every message to: text that a
// terminal shows as it is, without acting on any of it. Written out here on
// its own, apart from the quoting it checks, so that a fault there cannot
// hide itself.
#pragma once
#include <stddef.h>

#include <string>

namespace tests::harness {

// Valid UTF-8 with no control character: no C0 byte, no DEL, no C1 control.
inline bool shows_as_text(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        auto byte = [&](size_t at) { return at < text.size() ? static_cast<unsigned char>(text[at]) : 0u; };
        unsigned lead = byte(i);
        unsigned long code = 0;
        size_t length = 0;
        if (lead < 0x80) code = lead, length = 1;
        else if (lead >= 0xC0 && lead < 0xE0) code = lead & 0x1F, length = 2;
        else if (lead >= 0xE0 && lead < 0xF0) code = lead & 0x0F, length = 3;
        else if (lead >= 0xF0 && lead < 0xF8) code = lead & 0x07, length = 4;
        else return false;
        for (size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return false;
            code = code << 6 | (byte(i + k) & 0x3F);
        }
        static constexpr unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return false;
        i += length;
    }
    return true;
}

}  // namespace tests::harness
