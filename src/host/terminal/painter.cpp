/*
 * Turns the difference between two pictures into escape sequences appended to the caller's string.
 * restart has to come first: until then rows_ is 0 and paint emits nothing. From there on shown_,
 * pen_ and the cursor fields mirror the state the terminal reaches once it has processed the
 * output, and paint trusts them when it skips cells, pen changes and moves. Output that never
 * reaches the terminal leaves that mirror wrong until the next restart.
 */
#include "host/terminal/painter.h"

#include <algorithm>

namespace host::terminal {

namespace {

bool is_blank(const TerminalCell& cell) { return cell.foreground == any_colour; }

// Rewriting unchanged cells is cheaper than a cursor move ("\x1b[r;cH" is
// up to 8 bytes) while the gap is short and needs no pen change.
constexpr int longest_gap_written_through = 4;

}  // namespace

// Continuation bytes carry six bits each: U+2588 becomes E2 96 88.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void Painter::restart(std::string& out, TerminalColour background, int rows) {
    out += "\x1b[0;";
    ColourMapper::append_parameters(out, background, true);
    out += "m\x1b[2J";  // erases in the current background, as xterm and its kin do
    // The 0 parameter has switched blink off and the background was just set, so both are known;
    // the foreground is not.
    pen_ = {unknown_colour, background, false};
    shown_.fill(blank_cell(background));
    rows_ = std::min(rows, picture_rows);
    cursor_row_ = cursor_column_ = -1;
}

// A space shows only its background, so a blank cell fits whatever the foreground and blink of the
// pen.
bool Painter::pen_fits(const TerminalCell& cell) const {
    if (cell.background != pen_.background) return false;
    if (is_blank(cell)) return true;
    return cell.foreground == pen_.foreground && cell.blink == pen_.blink;
}

void Painter::set_pen(const TerminalCell& cell, std::string& out) {
    // Past this return at least one branch below runs. That matters because a sequence without
    // parameters, "\x1b[m", would reset the whole pen.
    if (pen_fits(cell)) return;
    std::string parameters;
    auto separate = [&parameters] {
        if (!parameters.empty()) parameters += ';';
    };
    if (!is_blank(cell) && cell.blink != pen_.blink) {
        separate();
        parameters += cell.blink ? "5" : "25";
        pen_.blink = cell.blink;
    }
    if (!is_blank(cell) && cell.foreground != pen_.foreground) {
        separate();
        ColourMapper::append_parameters(parameters, cell.foreground, false);
        pen_.foreground = cell.foreground;
    }
    if (cell.background != pen_.background) {
        separate();
        ColourMapper::append_parameters(parameters, cell.background, true);
        pen_.background = cell.background;
    }
    out += "\x1b[";
    out += parameters;
    out += 'm';
}

// Terminal positions count from 1 and a missing column means 1: (0, 0) gives "\x1b[1H" and (4, 9)
// gives "\x1b[5;10H".
void Painter::move_to(int row, int column, std::string& out) {
    if (row == cursor_row_ && column == cursor_column_) return;
    out += "\x1b[";
    out += std::to_string(row + 1);
    if (column > 0) {
        out += ';';
        out += std::to_string(column + 1);
    }
    out += 'H';
    cursor_row_ = row;
    cursor_column_ = column;
}

void Painter::paint(const Picture& next, std::string& out) {
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < picture_columns; ++column) {
            const TerminalCell& cell = next[row * picture_columns + column];
            if (cell == shown_[row * picture_columns + column]) continue;
            // With the cursor at column 10 and the next change at 14, cells 10 to 13 are written
            // again if the pen fits them all. They were already found equal to shown_, so shown_
            // needs no update.
            if (row == cursor_row_ && column > cursor_column_ && cursor_column_ >= 0 &&
                column - cursor_column_ <= longest_gap_written_through) {
                bool fits = true;
                for (int c = cursor_column_; c < column && fits; ++c) fits = pen_fits(next[row * picture_columns + c]);
                if (fits)
                    for (int c = cursor_column_; c < column; ++c)
                        append_glyph(out, next[row * picture_columns + c].glyph, charset_);
                // The cursor now stands at the changed cell, which makes the move_to below emit
                // nothing.
                if (fits) cursor_column_ = column;
            }
            move_to(row, column, out);
            set_pen(cell, out);
            append_glyph(out, cell.glyph, charset_);
            shown_[row * picture_columns + column] = cell;
            // Autowrap is off, so the cursor stops in the last column.
            cursor_column_ = column + 1 < picture_columns ? column + 1 : -1;
        }
    }
}

}  // namespace host::terminal
