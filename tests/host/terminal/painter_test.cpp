#include <gtest/gtest.h>

#include <random>

#include "host/terminal/painter.h"
#include "screen_model.h"

namespace host::terminal {
namespace {

std::string parameters(TerminalColour colour, bool background) {
    std::string out;
    ColourMapper::append_parameters(out, colour, background);
    return out;
}

// What a user sees: the glyph, its background, and for a visible glyph its
// colour and blinking.
void expect_shows(const ScreenModel& screen, const Picture& picture, int rows) {
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < picture_columns; ++column) {
            const TerminalCell& want = picture[row * picture_columns + column];
            const ModelCell& seen = screen.at(row, column);
            ASSERT_EQ(seen.glyph, want.glyph) << "row " << row << " column " << column;
            ASSERT_EQ(seen.background, parameters(want.background, true)) << "row " << row << " column " << column;
            if (want.foreground == any_colour) continue;
            ASSERT_EQ(seen.foreground, parameters(want.foreground, false)) << "row " << row << " column " << column;
            ASSERT_EQ(seen.blink, want.blink) << "row " << row << " column " << column;
        }
    }
    ASSERT_EQ(screen.malformed(), 0);
}

class PainterTest : public ::testing::Test {
protected:
    ColourMapper colours{ColourDepth::palette256};
    TerminalColour black = colours.text_colour(0);
    Painter painter;
    ScreenModel screen{100, 30};
    Picture picture{};

    void SetUp() override {
        picture.fill(blank_cell(black));
        std::string out;
        painter.restart(out, black, {80, 25});
        screen.feed(out);
    }
    std::string paint() {
        std::string out;
        painter.paint(picture, out);
        screen.feed(out);
        return out;
    }
    TerminalCell& cell(int row, int column) { return picture[row * picture_columns + column]; }
};

TEST_F(PainterTest, AnUnchangedPictureCostsNothing) {
    for (int column = 12; column < 68; ++column) cell(4, column) = {U'\u2588', colours.text_colour(11), black, false};
    EXPECT_FALSE(paint().empty());
    EXPECT_EQ(paint(), "");
    EXPECT_EQ(paint(), "");
}

TEST_F(PainterTest, OneChangedCellIsOneMoveOnePenAndOneGlyph) {
    paint();
    cell(9, 34) = {U'A', colours.text_colour(4), black, false};
    EXPECT_EQ(paint(), "\x1b[10;35H\x1b[38;5;124mA");
    expect_shows(screen, picture, 25);
}

TEST_F(PainterTest, ShortGapsOfBlanksAreWrittenThroughInsteadOfMoving) {
    paint();
    TerminalColour red = colours.rgb({40, 0, 0});
    const char32_t* text = U"Art By r4zk";
    for (int i = 0; text[i] != 0; ++i) cell(9, 34 + i) = text[i] == U' ' ? blank_cell(black) : TerminalCell{text[i], red, black, false};
    std::string out = paint();
    size_t escapes = 0;
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) ++escapes;
    EXPECT_EQ(escapes, 2u) << "one move and one pen change";
    EXPECT_NE(out.find("Art By r4zk"), std::string::npos);
    expect_shows(screen, picture, 25);
}

TEST_F(PainterTest, RowsBeyondTheTerminalAreNotDrawn) {
    std::string out;
    painter.restart(out, black, {80, 24});
    cell(24, 0) = {U'X', colours.text_colour(7), black, false};
    EXPECT_EQ(paint(), "");
}

// Random pictures in every colour kind, blinking and not: whatever came
// before, the terminal ends up showing the last picture painted.
TEST_F(PainterTest, AnySequenceOfPicturesLeavesTheLastOneShown) {
    std::mt19937 random(7);
    const char32_t glyphs[] = {U' ', U'\u2588', U'\u2584', U'A', U'\u2219', U'7', U'\u2591'};
    ColourMapper depths[] = {ColourMapper(ColourDepth::basic16), ColourMapper(ColourDepth::palette256),
                             ColourMapper(ColourDepth::truecolor)};
    for (int frame = 0; frame < 60; ++frame) {
        const ColourMapper& mapper = depths[frame % 3];
        int changes = frame % 10 == 0 ? 2000 : static_cast<int>(random() % 40);
        for (int k = 0; k < changes; ++k) {
            char32_t glyph = glyphs[random() % 7];
            TerminalColour background = random() % 4 == 0 ? mapper.text_colour(static_cast<int>(random() % 8)) : black;
            TerminalCell next = glyph == U' ' ? blank_cell(background)
                                              : TerminalCell{glyph, mapper.rgb({uint8_t(random() % 64), uint8_t(random() % 64), 0}),
                                                             background, random() % 5 == 0};
            picture[random() % picture.size()] = next;
        }
        paint();
        expect_shows(screen, picture, 25);
        if (HasFatalFailure()) return;
    }
}

TEST_F(PainterTest, RestartRedrawsEverythingOnAClearedScreen) {
    for (int column = 0; column < 80; ++column) cell(22, column) = {U'~', colours.text_colour(14), black, false};
    paint();
    ScreenModel fresh(100, 30);
    std::string out;
    painter.restart(out, black, {80, 25});
    painter.paint(picture, out);
    fresh.feed(out);
    expect_shows(fresh, picture, 25);
}

}  // namespace
}  // namespace host::terminal
