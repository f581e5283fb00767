// Brings the terminal from the picture it shows to the next one with as few
// bytes as it can: only changed cells, the pen changed only where needed.
#pragma once
#include <string>

#include "host/terminal/charset.h"
#include "host/terminal/picture.h"

namespace host::terminal {

class Painter {
public:
    explicit Painter(Charset charset = Charset::utf8) : charset_(charset) {}
    // The terminal is to be cleared in `background` and drawn afresh; `rows`
    // of the picture fit on it.
    void restart(std::string& out, TerminalColour background, int rows);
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
    void move_to(int row, int column, std::string& out);

    Charset charset_;
    Picture shown_{};
    Pen pen_;
    int rows_ = 0;
    int cursor_row_ = -1, cursor_column_ = -1;  // -1: unknown
};

void append_utf8(std::string& out, char32_t c);

}  // namespace host::terminal
