// What the terminal can be sent, as its terminfo entry says, and the colours
// the user lets it show (COLORTERM, NO_COLOR).
#pragma once
#include <string>

#include "host/terminal/colour.h"
#include "host/terminal/painter.h"
#include "host/terminal/terminfo.h"

namespace host::terminal {

// What the environment says of colours, as getenv gives it (null: unset).
struct ColourSettings {
    const char* colorterm = nullptr;  // truecolor or 24bit: the terminal takes 24-bit colours
    const char* no_color = nullptr;   // set and not empty: no colours at all (no-color.org)
};

class Capabilities {
public:
    Capabilities() = default;
    Capabilities(const Capabilities&) = delete;
    Capabilities& operator=(const Capabilities&) = delete;

    // Reads the entry of `term` (the value of TERM, null where unset); `fd`
    // is the terminal, or -1. False, with a one-line reason naming TERM,
    // where the terminal cannot be drawn on: no entry, or no way to place
    // the cursor.
    bool read(const char* term, const ColourSettings& settings, int fd, std::string& error);

    ColourDepth colour_depth() const { return colour_depth_; }
    // Takes the screen for the run: the alternate screen, the cursor
    // hidden, autowrap off, each where the terminal has it.
    const std::string& enter() const { return enter_; }
    // Gives it back, attributes first: a sequence a signal cut short is
    // then closed before the screen changes. A terminal without an
    // alternate screen is cleared, as the end of the run leaves it on DOS.
    const std::string& leave() const { return leave_; }
    const PaintCodes& paint_codes() const { return paint_codes_; }

private:
    ColourDepth read_colour_depth(const ColourSettings& settings) const;

    TerminfoEntry entry_;
    ColourDepth colour_depth_ = ColourDepth::none;
    std::string enter_, leave_;
    PaintCodes paint_codes_;
};

}  // namespace host::terminal
