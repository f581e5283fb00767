/*
 * Lays a short text out as a text-mode screen: converted to code page 437, broken into rows of at
 * most 80 characters, and each row centred in otherwise blank cells.
 */
#include "host/web/notice_screen.h"

#include <vector>

#include "host/web/typed_text.h"
#include "pc/video.h"

namespace host::web {

namespace {

constexpr int columns = 80, middle_row = 12;
constexpr uint16_t light_grey_on_black = 0x07;

std::vector<std::string> break_into_rows(const std::string& text) {
    std::vector<std::string> rows;
    std::string row, word;
    auto end_word = [&] {
        // A word of 170 characters fills two rows of its own, and its last 10 begin the next row,
        // where following words may join them.
        while (word.size() > columns) {
            if (!row.empty()) rows.push_back(row), row.clear();
            rows.push_back(word.substr(0, columns));
            word.erase(0, columns);
        }
        if (word.empty()) return;
        // The 1 is the space that joins the word to the row.
        if (!row.empty() && row.size() + 1 + word.size() > columns) rows.push_back(row), row.clear();
        row += (row.empty() ? "" : " ") + word;
        word.clear();
    };
    for (char c : text) {
        // Runs of spaces end an empty word, so they collapse into one.
        if (c == ' ') end_word();
        else word += c;
    }
    end_word();
    if (!row.empty()) rows.push_back(row);
    return rows;
}

}  // namespace

picture::ScreenSnapshot notice_screen(const std::string& text) {
    picture::ScreenSnapshot screen;
    screen.text_mode = true;
    screen.columns = columns;
    screen.cells.fill(static_cast<uint16_t>(light_grey_on_black << 8 | ' '));
    screen.cursor_shape = pc::video::cursor_hidden;
    // Converting before breaking makes one byte one column, so sizes count cells.
    std::vector<std::string> rows = break_into_rows(to_cp437(text));
    int row = middle_row;
    for (const std::string& line : rows) {
        // Rows 12 to 24 leave room for 13 lines; further ones are dropped.
        if (row >= 25) break;
        // A line of 11 starts at column 34, the odd cell falling on the right.
        int column = (columns - static_cast<int>(line.size())) / 2;
        // Unsigned, so that codes from 0x80 up do not sign-extend over the attribute in the high
        // byte.
        for (unsigned char code : line)
            screen.cells[static_cast<size_t>(row * columns + column++)] =
                static_cast<uint16_t>(light_grey_on_black << 8 | code);
        ++row;
    }
    return screen;
}

}  // namespace host::web
