#include "host/terminal/painter.h"

#include <algorithm>

namespace host::terminal {

namespace {

bool is_blank(const TerminalCell& cell) { return cell.foreground == any_colour; }

// Rewriting unchanged cells is cheaper than a cursor move ("\x1b[r;cH" is
// up to 8 bytes) while the gap is short and needs no pen change.
constexpr int longest_gap_written_through = 4;

// How a pen's shades show on a terminal without colours: a lit background
// reversed, a bold glyph bold on a dark one.
struct Attributes {
    bool bold = false, reverse = false, blink = false;
};

template <typename Pen>
Attributes attributes_of(const Pen& pen) {
    Attributes a;
    a.reverse = shade_in(pen.background) != Shade::none;
    a.bold = !a.reverse && shade_in(pen.foreground) == Shade::bold;
    a.blink = pen.blink;
    return a;
}

}  // namespace

void append_cursor_move(std::string& out, const PaintCodes& codes, int row, int column) {
    if (codes.cursor_addressing != nullptr) {
        out += codes.cursor_addressing->string("cup", row, column);
        return;
    }
    out += "\x1b[";
    out += std::to_string(row + 1);
    if (column > 0) {
        out += ';';
        out += std::to_string(column + 1);
    }
    out += 'H';
}

void Painter::restart(std::string& out, TerminalColour background, TerminalSize size) {
    size_ = size;
    rows_ = std::clamp(size.rows, 0, picture_rows);
    columns_ = std::clamp(size.columns, 0, picture_columns);
    // Centred as the window centres its picture, the odd cell to the right
    // and below.
    top_ = std::max(0, (size.rows - picture_rows) / 2);
    left_ = std::max(0, (size.columns - picture_columns) / 2);
    bool erased = !codes_.clear.empty();
    if (codes_.colour) {
        // Attributes off and the background on, in one sequence.
        out += "\x1b[0;";
        ColourMapper::append_parameters(out, background, true);
        out += 'm';
        pen_ = {unknown_colour, background, false};
        erased = erased && codes_.erases_in_background;
    } else {
        // The terminal's own background is the dark shade.
        out += codes_.plain;
        pen_ = {unknown_colour, shade_colour(Shade::none), false};
        erased = erased && shade_in(background) == Shade::none;
    }
    out += codes_.clear;
    cursor_row_ = cursor_column_ = -1;
    if (!erased) fill(background, out);
    shown_.fill(blank_cell(background));
}

void Painter::fill(TerminalColour background, std::string& out) {
    if (size_.columns <= 0) return;
    set_pen(blank_cell(background), out);
    const std::string blanks(static_cast<size_t>(size_.columns), ' ');
    for (int row = 0; row < size_.rows; ++row) {
        append_cursor_move(out, codes_, row, 0);
        bool last = row == size_.rows - 1 && codes_.last_cell_scrolls;
        out.append(blanks, 0, last ? blanks.size() - 1 : blanks.size());
    }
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
    if (pen_fits(cell)) return;
    if (!codes_.colour) {
        Pen next = pen_;
        next.background = cell.background;
        if (!is_blank(cell)) {
            next.foreground = cell.foreground;
            next.blink = cell.blink;
        }
        set_attributes(next, out);
        return;
    }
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

void Painter::set_attributes(const Pen& next, std::string& out) {
    Attributes have = attributes_of(pen_), want = attributes_of(next);
    pen_ = next;
    // terminfo switches attributes on one by one but off only all at once.
    if ((have.bold && !want.bold) || (have.reverse && !want.reverse) || (have.blink && !want.blink)) {
        out += codes_.plain;
        have = {};
    }
    if (want.bold && !have.bold) out += codes_.bold;
    if (want.reverse && !have.reverse) out += codes_.reverse;
    if (want.blink && !have.blink) out += codes_.blink;
}

void Painter::move_to(int row, int column, std::string& out) {
    if (row == cursor_row_ && column == cursor_column_) return;
    append_cursor_move(out, codes_, top_ + row, left_ + column);
    cursor_row_ = row;
    cursor_column_ = column;
}

bool Painter::scrolls(int row, int column) const {
    return codes_.last_cell_scrolls && top_ + row == size_.rows - 1 && left_ + column == size_.columns - 1;
}

void Painter::paint(const Picture& next, std::string& out) {
    size_t before = out.size();
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
            const TerminalCell& cell = next[row * picture_columns + column];
            if (cell == shown_[row * picture_columns + column]) continue;
            if (scrolls(row, column)) {
                shown_[row * picture_columns + column] = cell;  // as near as the terminal lets it be shown
                continue;
            }
            if (row == cursor_row_ && column > cursor_column_ && cursor_column_ >= 0 &&
                column - cursor_column_ <= longest_gap_written_through) {
                bool fits = true;
                for (int c = cursor_column_; c < column && fits; ++c) fits = pen_fits(next[row * picture_columns + c]);
                if (fits)
                    for (int c = cursor_column_; c < column; ++c)
                        append_glyph(out, next[row * picture_columns + c].glyph, charset_);
                if (fits) cursor_column_ = column;
            }
            move_to(row, column, out);
            set_pen(cell, out);
            append_glyph(out, cell.glyph, charset_);
            shown_[row * picture_columns + column] = cell;
            // Where autowrap is off the cursor stops in the last column, and
            // where it is on it waits to wrap: either way, unknown.
            cursor_column_ = column + 1 < picture_columns ? column + 1 : -1;
        }
    }
    if (codes_.cursor_shows && out.size() != before && rows_ > 0) move_to(rows_ - 1, 0, out);
}

}  // namespace host::terminal
