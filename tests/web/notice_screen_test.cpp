// The stage's own line: centred on the middle row in light grey, a long one
// broken between words, on an otherwise blank screen with no cursor.
#include "host/web/notice_screen.h"

#include <gtest/gtest.h>

#include "pc/video.h"

namespace {

std::string row_text(const host::picture::ScreenSnapshot& s, int row) {
    std::string text;
    for (int c = 0; c < 80; ++c) text += static_cast<char>(s.cells[static_cast<size_t>(row * 80 + c)] & 0xFF);
    return text;
}

TEST(NoticeScreen, CentresTheLineOnTheMiddleRow) {
    host::picture::ScreenSnapshot s = host::web::notice_screen("Click or press a key to start");
    EXPECT_TRUE(s.text_mode);
    EXPECT_EQ(s.columns, 80);
    EXPECT_NE(s.cursor_shape & pc::video::cursor_hidden, 0);
    std::string row = row_text(s, 12);
    EXPECT_EQ(row.find('C'), 25u);  // (80 - 29) / 2
    EXPECT_EQ(row.substr(25, 29), "Click or press a key to start");
    for (int r = 0; r < 25; ++r) {
        if (r != 12) {
            EXPECT_EQ(row_text(s, r), std::string(80, ' ')) << "row " << r;
        }
    }
    for (uint16_t cell : s.cells) EXPECT_EQ(cell >> 8, 0x07);
}

TEST(NoticeScreen, BreaksALongLineBetweenWords) {
    std::string text = "time=" + std::string(70, 'x') + " is not a time of day; use HH:MM:SS.cc, e.g. 00:00:00.00";
    host::picture::ScreenSnapshot s = host::web::notice_screen(text);
    std::string joined;
    for (int r = 12; r < 25; ++r) {
        std::string row = row_text(s, r);
        size_t first = row.find_first_not_of(' '), last = row.find_last_not_of(' ');
        if (first == std::string::npos) break;
        EXPECT_EQ(first, (80 - (last + 1 - first)) / 2) << "row " << r << " is centred";
        joined += (joined.empty() ? "" : " ") + row.substr(first, last + 1 - first);
    }
    EXPECT_EQ(joined, text) << "every word whole, in order, broken only at spaces";
    EXPECT_EQ(row_text(s, 12), " time=" + std::string(70, 'x') + " is ");
}

TEST(NoticeScreen, CutsAWordWiderThanTheScreenAndShowsOnlyPrintableCodes) {
    host::picture::ScreenSnapshot s = host::web::notice_screen(std::string(100, 'y') + " \x01\xC3\xA9\xE6\x97\xA5");
    EXPECT_EQ(row_text(s, 12), std::string(80, 'y'));
    // A control code and a character without a glyph as '?', the e acute as its own glyph.
    EXPECT_EQ(row_text(s, 13), std::string(28, ' ') + std::string(20, 'y') + " ?\x82?" + std::string(28, ' '));
}

}  // namespace
