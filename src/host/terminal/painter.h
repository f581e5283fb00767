// Brings the terminal from the picture it shows to the next one with as few
// bytes as it can: only changed cells, the pen changed only where needed.
#pragma once
#include <string>

#include "host/terminal/charset.h"
#include "host/terminal/picture.h"
#include "host/terminal/size.h"
#include "host/terminal/terminfo.h"

namespace host::terminal {

// What the painter may send the terminal. The default is a terminal of the
// ECMA-48 kind with colours that erases in the current background.
struct PaintCodes {
    // Colours go in SGR sequences of the ColourMapper's parameters, several
    // in one sequence, which terminfo's one-colour strings cannot say. Without
    // colours the picture's shades go in the attribute strings below.
    bool colour = true;
    // Clearing fills the screen with the current background (bce); where it
    // does not, the painter fills it with blanks itself.
    bool erases_in_background = true;
    // Writing the bottom-right cell scrolls the screen: autowrap that cannot
    // be switched off, on a terminal that wraps at once (am without xenl).
    bool last_cell_scrolls = false;
    // The cursor cannot be hidden: it waits at the foot of the picture.
    bool cursor_shows = false;
    std::string clear = "\x1b[2J";
    // The attributes (sgr0, bold, rev, blink); an empty one is not shown.
    std::string plain = "\x1b[0m", bold = "\x1b[1m", reverse = "\x1b[7m", blink = "\x1b[5m";
    // The entry whose cup moves the cursor, where it is not ECMA-48's CUP,
    // which the painter writes itself in its shortest form.
    const TerminfoEntry* cursor_addressing = nullptr;
};

// Appends what puts the cursor at `row`, `column` of the terminal (from 0).
void append_cursor_move(std::string& out, const PaintCodes& codes, int row, int column);

class Painter {
public:
    explicit Painter(Charset charset = Charset::utf8, PaintCodes codes = {})
        : charset_(charset), codes_(std::move(codes)) {}
    // The terminal, of `size`, is to be cleared in `background` and drawn
    // afresh, the picture in its middle; a terminal shorter than the
    // picture shows its top rows.
    void restart(std::string& out, TerminalColour background, TerminalSize size);
    // Appends what changes the terminal from the last picture to `next`.
    void paint(const Picture& next, std::string& out);

private:
    struct Pen {
        TerminalColour foreground = unknown_colour;
        TerminalColour background = unknown_colour;
        bool blink = false;
    };
    // Whether the cell can be drawn with the pen as it is.
    bool pen_fits(const TerminalCell& cell) const;
    void set_pen(const TerminalCell& cell, std::string& out);
    // set_pen without colours: the attributes that show the cell's shades.
    void set_attributes(const Pen& next, std::string& out);
    // Moves to a cell of the picture.
    void move_to(int row, int column, std::string& out);
    // Blanks in the background over the whole terminal.
    void fill(TerminalColour background, std::string& out);
    // Whether writing this cell of the picture would scroll the terminal.
    bool scrolls(int row, int column) const;

    Charset charset_;
    PaintCodes codes_;
    Picture shown_{};
    Pen pen_;
    TerminalSize size_;
    int rows_ = 0, columns_ = 0;                // of the picture, as many as the terminal shows
    int top_ = 0, left_ = 0;                    // where the picture's top-left cell stands
    int cursor_row_ = -1, cursor_column_ = -1;  // in the picture; -1: unknown
};

}  // namespace host::terminal
