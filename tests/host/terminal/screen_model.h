// A model terminal that understands what the painter sends (cursor moves,
// SGR colours, bold, reverse and blink, erase, UTF-8 text), to see what a
// user would see.
#pragma once
#include <string>
#include <vector>

#include "host/terminal/colour.h"

namespace host::terminal {

// One cell as last written or erased. The member order matters, because ScreenModel fills cells
// from positional braces. An empty colour string means that no colour was set.
struct ModelCell {
    char32_t glyph = U' ';
    std::string foreground, background;  // SGR parameters as the painter would write them
    bool blink = false;
    bool bold = false, reverse = false;
    // An erase puts this back to 0, so it tells a cell that was written blank from one that was
    // merely cleared.
    int writes = 0;  // glyphs written into the cell since the last erase
};

// Cursor and pen live on between calls of feed, as on a real terminal, but an unfinished sequence
// or character does not: each call needs whole ones.
class ScreenModel {
public:
    // `erases_in_background`: an erase fills with the current background
    // (bce), else with the terminal's own.
    ScreenModel(int columns, int rows, bool erases_in_background = true)
        : columns_(columns), rows_(rows), erases_in_background_(erases_in_background), cells_(columns * rows) {}

    // Only the escape byte is special. Any other control character, a newline for instance, would
    // land in a cell as a glyph and show up in a comparison.
    void feed(const std::string& bytes) {
        size_t i = 0;
        while (i < bytes.size()) {
            unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (c == 0x1b) {
                i = escape(bytes, i);
                continue;
            }
            char32_t code = c;
            int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            // Keeps the payload bits of the lead byte, and each further byte adds six. For E2 96
            // 88 the mask is 0x0F, and the value grows from 0x2 to 0x96 to 0x2588, the full block.
            if (extra > 0) code = c & (0x3F >> extra);
            for (int k = 1; k <= extra; ++k) code = code << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            i += 1 + extra;
            put(code);
        }
    }
    const ModelCell& at(int row, int column) const { return cells_[row * columns_ + column]; }
    int malformed() const { return malformed_; }
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }

private:
    // Returns the index of the first byte after the sequence. When no '[' follows, only the escape
    // byte is skipped and the rest is read as text.
    size_t escape(const std::string& bytes, size_t i) {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') return ++malformed_, i + 1;
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        std::string parameters = bytes.substr(i + 2, end - i - 2);
        // A sequence cut off by the end of the input gets '?', which no branch below accepts, so
        // it counts as malformed.
        char final = end < bytes.size() ? bytes[end] : '?';
        std::vector<int> numbers;
        // The <= lets an empty list yield a single 0, so numbers always has a first element and
        // "[m" acts as a reset.
        for (size_t at = 0; at <= parameters.size();) {
            size_t semicolon = parameters.find(';', at);
            if (semicolon == std::string::npos) semicolon = parameters.size();
            numbers.push_back(semicolon > at ? std::stoi(parameters.substr(at, semicolon - at)) : 0);
            at = semicolon + 1;
        }
        // Positions count from 1, and a missing or zero number means 1: "[10;35H" gives row 9,
        // column 34, and "[1H" the top-left cell. The range is not checked until put.
        if (final == 'H') {
            row_ = (numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1) - 1;
            column_ = (numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1) - 1;
        } else if (final == 'J' && (numbers[0] == 2 || numbers[0] == 0)) {
            // 2: the whole screen; 0: from the cursor on.
            size_t from = numbers[0] == 2 ? 0 : static_cast<size_t>(row_ * columns_ + column_);
            for (size_t k = from; k < cells_.size(); ++k)
                cells_[k] = {U' ', "", erases_in_background_ ? background_ : "", false};
        } else if (final == 'm') {
            sgr(numbers);
        } else {
            ++malformed_;
        }
        return end + 1;
    }

    void sgr(const std::vector<int>& n) {
        for (size_t k = 0; k < n.size(); ++k) {
            int p = n[k];
            // Rebuilds the colour as text, to match what ColourMapper writes, and moves k onto its
            // last number. For 38;5;124 that skips 5 and 124, which would otherwise be read as
            // attributes of their own, 5 as blinking.
            auto extended = [&](std::string& into, int base) {
                if (n[k + 1] == 5) {
                    into = std::to_string(base) + ";5;" + std::to_string(n[k + 2]);
                    k += 2;
                } else {
                    into = std::to_string(base) + ";2;" + std::to_string(n[k + 2]) + ";" + std::to_string(n[k + 3]) +
                           ";" + std::to_string(n[k + 4]);
                    k += 4;
                }
            };
            if (p == 0) foreground_ = background_ = "", blink_ = bold_ = reverse_ = false;
            else if (p == 1) bold_ = true;
            else if (p == 22) bold_ = false;
            else if (p == 7) reverse_ = true;
            else if (p == 27) reverse_ = false;
            else if (p == 5) blink_ = true;
            else if (p == 25) blink_ = false;
            else if (p == 38) extended(foreground_, 38);
            else if (p == 48) extended(background_, 48);
            else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) foreground_ = std::to_string(p);
            else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) background_ = std::to_string(p);
            else ++malformed_;
        }
    }

    // A glyph outside the screen is dropped and counted as malformed, so a wrong cursor move
    // cannot go unnoticed.
    void put(char32_t glyph) {
        if (row_ >= rows_ || column_ >= columns_) return ++malformed_, void();
        ModelCell& cell = cells_[row_ * columns_ + column_];
        cell = {glyph, foreground_, background_, blink_, bold_, reverse_, cell.writes + 1};
        if (column_ + 1 < columns_) ++column_;  // autowrap off: stays in the last column
    }

    int columns_, rows_;
    bool erases_in_background_;
    std::vector<ModelCell> cells_;
    int row_ = 0, column_ = 0;
    // The pen: put copies it into each cell, and only sgr changes it, so cursor moves and erases
    // leave it as it is.
    std::string foreground_, background_;
    bool blink_ = false, bold_ = false, reverse_ = false;
    int malformed_ = 0;
};

}  // namespace host::terminal
