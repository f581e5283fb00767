#include "host/terminal/capabilities.h"

#include <string.h>

namespace host::terminal {

namespace {

// TERM as a message can show it: control characters would act on the
// terminal the message is read on.
std::string named(const char* term) {
    std::string out = "TERM=";
    for (const char* c = term; *c != '\0' && out.size() < 70; ++c)
        out += static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F ? '?' : *c;
    return out;
}

bool wants_truecolor(const char* colorterm) {
    return colorterm != nullptr && (strcmp(colorterm, "truecolor") == 0 || strcmp(colorterm, "24bit") == 0);
}

}  // namespace

bool Capabilities::read(const char* term, const ColourSettings& settings, int fd, std::string& error) {
    if (term == nullptr || *term == '\0') {
        error = "TERM is not set, so the terminal's type is unknown";
        return false;
    }
    switch (entry_.load(term, fd)) {
    case TerminfoEntry::Found::yes: break;
    case TerminfoEntry::Found::not_in_database:
        error = "the terminfo database has no usable entry for " + named(term);
        return false;
    case TerminfoEntry::Found::unusable:
        error = named(term) + " is a hardcopy or generic terminal type, which cannot be drawn on";
        return false;
    case TerminfoEntry::Found::no_database:
        error = "the terminfo database cannot be read for " + named(term);
        return false;
    }
    if (!entry_.has_string("cup")) {
        error = named(term) + " names a terminal that cannot place its cursor";
        return false;
    }
    colour_depth_ = read_colour_depth(settings);

    // Each mode is taken only where it can be given back.
    std::string smcup = entry_.string("smcup"), rmcup = entry_.string("rmcup");
    std::string civis = entry_.string("civis"), cnorm = entry_.string("cnorm");
    std::string rmam = entry_.string("rmam"), smam = entry_.string("smam");
    bool alternate = !smcup.empty() && !rmcup.empty();
    bool hides_cursor = !civis.empty() && !cnorm.empty();
    bool autowrap_off = !rmam.empty() && !smam.empty();

    PaintCodes& codes = paint_codes_;
    codes = {};
    codes.colour = colour_depth_ != ColourDepth::none;
    codes.erases_in_background = entry_.flag("bce");
    codes.last_cell_scrolls = entry_.flag("am") && !entry_.flag("xenl") && !autowrap_off;
    codes.cursor_shows = !hides_cursor;
    codes.clear = entry_.string("clear");
    codes.plain = entry_.string("sgr0");
    codes.bold = entry_.string("bold");
    codes.reverse = entry_.string("rev");
    codes.blink = entry_.string("blink");
    // Where cup, as tputs writes it, is ECMA-48's CUP (row and column from
    // 1), the painter writes it itself, leaving out a column 1.
    bool ecma48_cup = entry_.string("cup", 0, 0) == "\x1b[1;1H" && entry_.string("cup", 9, 34) == "\x1b[10;35H" &&
                      entry_.string("cup", 123, 456) == "\x1b[124;457H";
    codes.cursor_addressing = ecma48_cup ? nullptr : &entry_;

    enter_ = (alternate ? smcup : std::string()) + (hides_cursor ? civis : std::string()) +
             (autowrap_off ? rmam : std::string());
    leave_ = codes.plain + (autowrap_off ? smam : std::string()) + (hides_cursor ? cnorm : std::string()) +
             (alternate ? rmcup : codes.clear);
    return true;
}

ColourDepth Capabilities::read_colour_depth(const ColourSettings& settings) const {
    if (settings.no_color != nullptr && *settings.no_color != '\0') return ColourDepth::none;
    int colours = entry_.number("colors");
    // The colours go out in SGR sequences of the painter's own (several
    // parameters in one): only where the entry's setaf and setab write the
    // same does the terminal read them.
    auto sgr_colours = [this](int colour, const std::string& foreground, const std::string& background) {
        return entry_.string("setaf", colour) == "\x1b[" + foreground + "m" &&
               entry_.string("setab", colour) == "\x1b[" + background + "m";
    };
    if (colours < 8 || !sgr_colours(1, "31", "41")) return ColourDepth::none;
    bool direct = entry_.flag("RGB") || entry_.number("RGB") >= 0 || entry_.has_string("RGB") || entry_.flag("Tc");
    if (direct || wants_truecolor(settings.colorterm)) return ColourDepth::truecolor;
    if (colours >= 256 && sgr_colours(196, "38;5;196", "48;5;196")) return ColourDepth::palette256;
    if (colours >= 16 && sgr_colours(9, "91", "101")) return ColourDepth::basic16;
    return ColourDepth::basic8;
}

}  // namespace host::terminal
