/*
 * Decides whether glyphs go out as UTF-8 or ASCII, and writes them so. The locale is probed once
 * per call and the result handed back; the caller passes it to each append. For ASCII, a character
 * is looked up in a table built on first use from the code page and the quadrant blocks.
 */
#include "host/terminal/charset.h"

#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <strings.h>

#include <cctype>
#include <string>
#include <unordered_map>

#include "host/picture/cp437.h"
#include "host/terminal/painter.h"
#include "host/utf8.h"

namespace host::terminal {

namespace {

// Code page 437 in ASCII, code by code: letters lose their accents, lines
// and corners become - | = +, the blocks and shades # _ " [ ] . : %.
constexpr char cp437_in_ascii[257] =
    " oo****.#o#o+dd*><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--24!<>.:%|+++++||+++++"
    "++++-++++++++=+++++++++++++#_[]\""
    "aBGpSsutFTOd8oen=+><()/~o..vn2# ";

// The quadrant blocks the 256-colour mode's cells are drawn with.
struct Shape {
    char32_t glyph;
    char ascii;
};
constexpr Shape quadrants[] = {
    {U'\u2596', '.'}, {U'\u2597', '.'}, {U'\u2598', '\''}, {U'\u259D', '\''}, {U'\u259A', '\\'},
    {U'\u259E', '/'}, {U'\u2599', 'L'}, {U'\u259B', 'F'},  {U'\u259C', '7'},  {U'\u259F', 'J'},
};

const std::unordered_map<char32_t, char>& shapes() {
    static const std::unordered_map<char32_t, char> table = [] {
        std::unordered_map<char32_t, char> t;
        // Counts down so that where two codes share a character, the lower code is written last
        // and its ASCII stands.
        for (int code = 255; code >= 0; --code) t[picture::cp437::to_unicode[code]] = cp437_in_ascii[code];
        for (const Shape& q : quadrants) t[q.glyph] = q.ascii;
        return t;
    }();
    return table;
}

// Compares without case, hyphens or underscores: "en_US.UTF-8" becomes "enus.utf8" and matches.
bool names_utf8(const char* name) {
    std::string lower;
    for (const char* c = name; *c != '\0'; ++c)
        if (*c != '-' && *c != '_') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return lower.find("utf8") != std::string::npos;
}

}  // namespace

Charset locale_charset() {
    const char* before = setlocale(LC_CTYPE, nullptr);
    // A copy, since a later setlocale call may overwrite the string returned here.
    std::string saved = before != nullptr ? before : "C";
    Charset charset = Charset::ascii;
    if (setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        charset = codeset != nullptr && strcasecmp(codeset, "UTF-8") == 0 ? Charset::utf8 : Charset::ascii;
    } else {
        // In setlocale's own order of precedence: the first variable that is set and not empty
        // decides, even if a later one names UTF-8.
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* name = getenv(variable);
            if (name == nullptr || *name == '\0') continue;
            charset = names_utf8(name) ? Charset::utf8 : Charset::ascii;
            break;
        }
    }
    // Until this call the whole process runs in the user's locale, so no other thread should
    // depend on the locale meanwhile.
    setlocale(LC_CTYPE, saved.c_str());
    return charset;
}

char ascii_shape(char32_t c) {
    // Printable ASCII stands for itself and skips the table; 0x7F and control characters do not.
    if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
    auto found = shapes().find(c);
    return found != shapes().end() ? found->second : '?';
}

void append_glyph(std::string& out, char32_t c, Charset charset) {
    if (charset == Charset::utf8) append_utf8(out, c);
    else out += ascii_shape(c);
}

}  // namespace host::terminal
