// What the page's screen-reader region says of each screen: the rows of
// words as the monitor shows them, not the pictures, not what cannot be seen.
#include "host/web/screen_words.h"

#include <gtest/gtest.h>

#include "fonts/font8x8.h"
#include "host/web/run_recording.h"

namespace {

// Rows count from 0 and each text starts in column 0. Nothing clips a text, so one longer than 80
// characters would run on into the next row.
host::picture::ScreenSnapshot text_screen(std::initializer_list<std::pair<int, std::string>> rows,
                                          uint8_t attribute = 0x07) {
    host::picture::ScreenSnapshot screen;
    // Each cell holds the attribute in its high byte and the character code in its low byte. The
    // blanks carry the same attribute as the words.
    screen.cells.fill(static_cast<uint16_t>(attribute << 8 | ' '));
    for (const auto& [row, text] : rows)
        for (size_t i = 0; i < text.size(); ++i)
            screen.cells[static_cast<size_t>(row * 80) + i] =
                static_cast<uint16_t>(attribute << 8 | static_cast<unsigned char>(text[i]));
    return screen;
}

// Mode 13 with `text` drawn in the font at 8x8 cell (row, column) in `colour`.
host::picture::ScreenSnapshot graphics_screen(int row, int column, const std::string& text, uint8_t colour,
                                              vpc::Rgb shade) {
    host::picture::ScreenSnapshot screen;
    screen.text_mode = false;
    screen.columns = 40;
    // One byte a pixel, each an index into the palette. Unlit glyph bits are left at 0, so only
    // the lit ones take the colour.
    screen.framebuffer.assign(320 * 200, 0);
    screen.dac[colour] = shade;
    // Bit 7 of a glyph row is its leftmost pixel, hence the shift by 7 - x. The top left pixel of
    // cell (10, 15) is at 80 * 320 + 120 = 25720.
    for (size_t i = 0; i < text.size(); ++i)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (fonts::font8x8[static_cast<unsigned char>(text[i])][y] >> (7 - x) & 1)
                    screen.framebuffer[static_cast<size_t>((row * 8 + y) * 320 + (column + static_cast<int>(i)) * 8 +
                                                           x)] = colour;
    return screen;
}

TEST(ScreenWords, ReadsTheRowsOfWordsOfATextScreen) {
    struct Case {
        host::picture::ScreenSnapshot screen;
        // In UTF-8, one line for each row that has words. Runs of blanks shrink to one and the
        // ends are trimmed; a row drawn with shading and line characters gives nothing even with a
        // name inside it, nor does a row of punctuation alone.
        std::string words;
    } cases[] = {
        {text_screen({{22, "      \xF9 Dusk   Lantern 07 \xF9   "}}), "\xE2\x88\x99 Dusk Lantern 07 \xE2\x88\x99"},
        {text_screen({{3, "first"}, {9, "second line"}}), "first\nsecond line"},
        {text_screen({{5, "\xB0\xB0\xB1\xDB\xB3<r4zk>\xB3"}, {6, "\xDC\xDB\xDF"}}), ""},
        {text_screen({{4, "-=~-=~-"}, {7, "caf\x82"}}), "caf\xC3\xA9"},
        {text_screen({{10, "grey on grey"}}, 0x77), ""},
        {text_screen({}), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(host::web::screen_words(c.screen), c.words);
}

TEST(ScreenWords, ReadsTheGraphicsModesTextByItsGlyphsOnceItShows) {
    // The two screens tested first have identical pixels and differ only in palette entry 250, so
    // the palette alone decides whether the text is read. Red 1 is the faintest step above black,
    // and it is enough.
    const vpc::Rgb black{0, 0, 0}, dim_red{1, 0, 0};
    EXPECT_EQ(host::web::screen_words(graphics_screen(10, 15, "Art By", 250, dim_red)), "Art By");
    EXPECT_EQ(host::web::screen_words(graphics_screen(10, 15, "Art By", 250, black)), "");
    // The letters fill cells 2 and 3 of row 3. The stray pixel at x 40, y 24 is the corner of cell
    // 5, so it touches neither letter and still silences the whole row.
    host::picture::ScreenSnapshot stray = graphics_screen(3, 2, "AB", 5, dim_red);
    stray.framebuffer[3 * 8 * 320 + 5 * 8] = 5;  // one lit pixel is no glyph: the row is a picture
    EXPECT_EQ(host::web::screen_words(stray), "");
}

TEST(ScreenWords, AnnouncesTheTitleLineAndTheCreditLinesOfARun) {
    host::web::RunRecording run = host::web::record_run({0, 0, 0, 0}, {});
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    std::vector<std::string> said;
    for (size_t scene = 0; scene < run.scenes.size(); ++scene) {
        std::string words = host::web::screen_words(run.screen_of(scene));
        // Only a change of words is kept, so the many palette steps of the fade add a single
        // entry. The first scene is kept even when it says nothing.
        if (said.empty() || said.back() != words) said.push_back(words);
    }
    // A fade step whose text was misread would show here as an additional entry.
    EXPECT_EQ(said, (std::vector<std::string>{"", "\xE2\x88\x99 Dusk Lantern 07 \xE2\x88\x99", "",
                                              "Art By r4zk\nCoded By NeB", ""}));
}

}  // namespace
