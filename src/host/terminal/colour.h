// How the terminal is told a colour: 24-bit, the 256-colour palette, the 16
// or 8 basic colours, whichever the terminal says it offers; or, where it
// has none, how bright the colour shows.
#pragma once
#include <stdint.h>

#include <string>

#include "vpc/machine.h"

namespace host::terminal {

// `none`: no colours, only attributes. `basic8`: the eight colours, the
// bright ones of the foreground shown bold, as such terminals show bold.
enum class ColourDepth { none, basic8, basic16, palette256, truecolor };

// Without colours a colour shows as one of three shades: a glyph in it not
// at all, plain or bold; a background in anything but `none` is lit, as
// reverse video shows it.
enum class Shade : uint8_t { none, plain, bold };

// A colour as the terminal is told it, packed so that two cells compare with
// one integer: the kind in the top byte, the value below.
using TerminalColour = uint32_t;
// The foreground of a blank cell: nothing of it shows, so any pen will do.
constexpr TerminalColour any_colour = 0;
// The pen after the terminal was reset: nothing is known.
constexpr TerminalColour unknown_colour = 0xFFFFFFFFu;

// 8-bit intensity of a 6-bit DAC intensity.
constexpr uint8_t eight_bit(uint8_t six_bit) { return static_cast<uint8_t>((six_bit * 255 + 31) / 63); }

// Index 16..255 of the xterm 256-colour palette nearest to an 8-bit colour;
// 0..15 are left out because every user theme redefines them.
int nearest_palette256(uint8_t red, uint8_t green, uint8_t blue);
// The text colour 0..15 (CGA order) nearest to a 6-bit colour.
int nearest_text_colour(vpc::Rgb colour);
// The shade a 6-bit colour shows as, by its brightest component.
Shade shade_of(vpc::Rgb colour);

// The colours of a terminal without colours.
TerminalColour shade_colour(Shade shade);
// The shade of a colour made by shade_colour; `none` for any other.
Shade shade_in(TerminalColour colour);

class ColourMapper {
public:
    explicit ColourMapper(ColourDepth depth);
    ColourDepth depth() const { return depth_; }
    // One of the 16 text-mode colours (CGA order).
    TerminalColour text_colour(int index) const { return text_[index & 15]; }
    // Any 6-bit colour, as the DAC holds them.
    TerminalColour rgb(vpc::Rgb colour) const;
    // Appends the SGR parameters that set `colour` as foreground or
    // background; nothing for a shade, which attributes show.
    static void append_parameters(std::string& out, TerminalColour colour, bool background);

private:
    ColourDepth depth_;
    TerminalColour text_[16];
};

}  // namespace host::terminal
