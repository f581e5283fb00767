/*
 * Checks what Painter writes to a terminal, either byte for byte or by the screen it leaves
 * behind. A Picture goes into Painter::paint, the resulting string goes into a ScreenModel, and
 * the model's cells are compared with the picture. The painter sends only what differs from what
 * it has already drawn, so restart comes before the first paint, and a model must be fed
 * everything written since that restart, in order. The fixtures split the cases by terminal: one
 * with colours, one without, and ones whose erasing, last cell or cursor behave differently.
 */
#include <gtest/gtest.h>

#include <random>

#include "host/terminal/painter.h"
#include "screen_model.h"

namespace host::terminal {
namespace {

// Gives a colour in the form ModelCell keeps it, so the two compare as strings: text colour 0 of
// the 256-colour mapper as a background is "48;5;16".
std::string parameters(TerminalColour colour, bool background) {
    std::string out;
    ColourMapper::append_parameters(out, colour, background);
    return out;
}

// What a user sees: the glyph, its background, and for a visible glyph its
// colour and blinking.
void expect_shows(const ScreenModel& screen, const Picture& picture, int rows) {
    // Picture and screen share row and column numbers here, so this only suits a picture placed at
    // the terminal's top-left corner. A failed ASSERT leaves this function but not its caller,
    // which has to look at HasFatalFailure itself to stop.
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < picture_columns; ++column) {
            const TerminalCell& want = picture[row * picture_columns + column];
            const ModelCell& seen = screen.at(row, column);
            ASSERT_EQ(seen.glyph, want.glyph) << "row " << row << " column " << column;
            ASSERT_EQ(seen.background, parameters(want.background, true)) << "row " << row << " column " << column;
            // With any_colour the painter may write the cell with whatever pen it has, so neither
            // colour nor blinking is held against it.
            if (want.foreground == any_colour) continue;
            ASSERT_EQ(seen.foreground, parameters(want.foreground, false)) << "row " << row << " column " << column;
            ASSERT_EQ(seen.blink, want.blink) << "row " << row << " column " << column;
        }
    }
    // The count is never reset, so a bad sequence from an earlier feed is caught here too.
    ASSERT_EQ(screen.malformed(), 0);
}

class PainterTest : public ::testing::Test {
protected:
    ColourMapper colours{ColourDepth::palette256};
    // Has to stay below colours, since members are initialised in the order of their declaration.
    TerminalColour black = colours.text_colour(0);
    Painter painter;
    ScreenModel screen{100, 30};
    Picture picture{};

    // Painter and model start from the same cleared black screen. Without the feed the model would
    // lack both the black background and the pen that later output builds on.
    void SetUp() override {
        picture.fill(blank_cell(black));
        std::string out;
        painter.restart(out, black, {80, 25});
        screen.feed(out);
    }
    // Feeds each output to the model exactly once and also returns it, so a test can check the
    // bytes, the screen or both.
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
    // Guards the two checks below, which a painter that never wrote anything would pass.
    EXPECT_FALSE(paint().empty());
    EXPECT_EQ(paint(), "");
    EXPECT_EQ(paint(), "");
}

TEST_F(PainterTest, OneChangedCellIsOneMoveOnePenAndOneGlyph) {
    paint();
    cell(9, 34) = {U'A', colours.text_colour(4), black, false};
    // Cursor positions in the sequence count from 1, so row 9, column 34 goes out as 10;35. No
    // background is sent, because the pen is still on the black that restart set.
    EXPECT_EQ(paint(), "\x1b[10;35H\x1b[38;5;124mA");
    expect_shows(screen, picture, 25);
}

TEST_F(PainterTest, ShortGapsOfBlanksAreWrittenThroughInsteadOfMoving) {
    paint();
    TerminalColour red = colours.rgb({40, 0, 0});
    const char32_t* text = U"Art By r4zk";
    for (int i = 0; text[i] != 0; ++i)
        cell(9, 34 + i) = text[i] == U' ' ? blank_cell(black) : TerminalCell{text[i], red, black, false};
    std::string out = paint();
    size_t escapes = 0;
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) ++escapes;
    // Both gaps in the text are one cell wide. Jumping over them would take one more move each,
    // four sequences instead of two.
    EXPECT_EQ(escapes, 2u) << "one move and one pen change";
    EXPECT_NE(out.find("Art By r4zk"), std::string::npos);
    expect_shows(screen, picture, 25);
}

TEST_F(PainterTest, RowsBeyondTheTerminalAreNotDrawn) {
    std::string out;
    // With 24 rows the last one drawn is row 23, so the X on row 24 is just outside. The empty
    // output also shows that black blanks cost nothing straight after a restart.
    painter.restart(out, black, {80, 24});
    cell(24, 0) = {U'X', colours.text_colour(7), black, false};
    EXPECT_EQ(paint(), "");
}

// Random pictures in every colour kind, blinking and not: whatever came
// before, the terminal ends up showing the last picture painted.
TEST_F(PainterTest, AnySequenceOfPicturesLeavesTheLastOneShown) {
    // A fixed seed makes a failing frame come back on the next run.
    std::mt19937 random(7);
    const char32_t glyphs[] = {U' ', U'\u2588', U'\u2584', U'A', U'\u2219', U'7', U'\u2591'};
    // The painter is given finished colours and no mapper, so cells of all three depths can stand
    // side by side in one picture.
    ColourMapper depths[] = {ColourMapper(ColourDepth::basic16), ColourMapper(ColourDepth::palette256),
                             ColourMapper(ColourDepth::truecolor)};
    for (int frame = 0; frame < 60; ++frame) {
        const ColourMapper& mapper = depths[frame % 3];
        // Every tenth frame, from frame 0 on, makes 2000 random draws over the 2000 cells, and the
        // others 0 to 39, so both large redraws and sparse differences are covered.
        int changes = frame % 10 == 0 ? 2000 : static_cast<int>(random() % 40);
        for (int k = 0; k < changes; ++k) {
            char32_t glyph = glyphs[random() % 7];
            TerminalColour background = random() % 4 == 0 ? mapper.text_colour(static_cast<int>(random() % 8)) : black;
            // Braces evaluate their elements from left to right, unlike function arguments, so the
            // calls to random() happen in a fixed order and the seed gives the same pictures
            // everywhere.
            TerminalCell next = glyph == U' '
                                    ? blank_cell(background)
                                    : TerminalCell{glyph,
                                                   mapper.rgb({uint8_t(random() % 64), uint8_t(random() % 64), 0}),
                                                   background, random() % 5 == 0};
            picture[random() % picture.size()] = next;
        }
        paint();
        expect_shows(screen, picture, 25);
        // The ASSERTs only left expect_shows; without this the remaining frames would report the
        // same damage again.
        if (HasFatalFailure()) return;
    }
}

TEST_F(PainterTest, RestartRedrawsEverythingOnAClearedScreen) {
    for (int column = 0; column < 80; ++column) cell(22, column) = {U'~', colours.text_colour(14), black, false};
    paint();
    // This model never sees the first paint. Had restart not made the painter forget it, row 22
    // would count as already drawn and stay blank here.
    ScreenModel fresh(100, 30);
    std::string out;
    painter.restart(out, black, {80, 25});
    painter.paint(picture, out);
    fresh.feed(out);
    expect_shows(fresh, picture, 25);
}

// The picture in the middle of a larger terminal, as the window centres
// its own, the odd cell to the right and below; a terminal of the
// picture's width or one row short of it shows it from its top-left.
TEST(PainterPlacing, ThePictureStandsInTheMiddleOfTheTerminal) {
    // The offsets are half the spare cells, rounded down: 203x60 leaves 123 columns and 35 rows,
    // so left is 61 and top is 17. The last member is how many picture rows fit.
    struct Case {
        TerminalSize size;
        int top, left, rows;
    };
    const Case cases[] = {{{80, 25}, 0, 0, 25},   {{100, 30}, 2, 10, 25}, {{81, 26}, 0, 0, 25},
                          {{120, 41}, 8, 20, 25}, {{80, 24}, 0, 0, 24},   {{203, 60}, 17, 61, 25}};
    ColourMapper colours{ColourDepth::palette256};
    const TerminalColour black = colours.text_colour(0), cyan = colours.text_colour(11);
    Picture picture{};
    picture.fill(blank_cell(black));
    // Marks near the edges reveal a shift or a cut: at 80x24 the one on row 23 must still show,
    // while the one on row 24 must be gone.
    const struct {
        int row, column;
        char32_t glyph;
    } marks[] = {{0, 0, U'a'}, {0, 79, U'b'}, {12, 40, U'c'}, {23, 0, U'd'}, {24, 79, U'e'}};
    for (const auto& mark : marks) picture[mark.row * picture_columns + mark.column] = {mark.glyph, cyan, black, false};
    for (const Case& c : cases) {
        ScreenModel screen(c.size.columns, c.size.rows);
        Painter painter;
        std::string out;
        painter.restart(out, black, c.size);
        painter.paint(picture, out);
        screen.feed(out);
        ASSERT_EQ(screen.malformed(), 0);
        // Walks the whole terminal and not just the picture, so a stray glyph in the margin fails
        // as well.
        for (int row = 0; row < c.size.rows; ++row) {
            for (int column = 0; column < c.size.columns; ++column) {
                int picture_row = row - c.top, picture_column = column - c.left;
                bool inside = picture_row >= 0 && picture_row < c.rows && picture_column >= 0 &&
                              picture_column < picture_columns;
                char32_t want = inside ? picture[picture_row * picture_columns + picture_column].glyph : U' ';
                ASSERT_EQ(screen.at(row, column).glyph, want)
                    << c.size.columns << "x" << c.size.rows << ": row " << row << " column " << column;
                ASSERT_EQ(screen.at(row, column).background, "48;5;16") << "black all round, as the window is";
            }
        }
    }
}

class PainterWithoutColours : public ::testing::Test {
protected:
    PaintCodes codes() const {
        PaintCodes c;
        c.colour = false;
        return c;
    }
    ColourMapper colours{ColourDepth::none};
    // Shade::plain has two names by role: lit is a background, shown by reversing the cell, and
    // plain is a foreground that needs no attribute.
    TerminalColour dark = shade_colour(Shade::none), lit = shade_colour(Shade::plain);
    TerminalColour plain = shade_colour(Shade::plain), bold = shade_colour(Shade::bold);
    Picture picture{};
    void SetUp() override { picture.fill(blank_cell(dark)); }
};

// What a cell of shades must look like: bold for a bold glyph on the dark
// background, reverse for a lit one, and never a colour.
void expect_shades(const ScreenModel& screen, const Picture& picture, int top, int left) {
    // Expects all of the picture to fit on the screen from top and left on, as ScreenModel::at
    // does not check its range.
    for (int row = 0; row < picture_rows; ++row) {
        for (int column = 0; column < picture_columns; ++column) {
            const TerminalCell& want = picture[row * picture_columns + column];
            const ModelCell& seen = screen.at(top + row, left + column);
            bool lit = shade_in(want.background) != Shade::none;
            ASSERT_EQ(seen.glyph, want.glyph) << "row " << row << " column " << column;
            ASSERT_EQ(seen.reverse, lit) << "row " << row << " column " << column;
            ASSERT_TRUE(seen.foreground.empty() && seen.background.empty()) << "a colour at row " << row;
            // Glyph and reverse were compared above because they show even on a blank; bold and
            // blinking do not.
            if (want.foreground == any_colour) continue;
            ASSERT_EQ(seen.bold, !lit && shade_in(want.foreground) == Shade::bold)
                << "row " << row << " column " << column;
            ASSERT_EQ(seen.blink, want.blink) << "row " << row << " column " << column;
        }
    }
    ASSERT_EQ(screen.malformed(), 0);
}

TEST_F(PainterWithoutColours, ShadesGoInAttributesAndAnySequenceLeavesTheLastPictureShown) {
    Painter painter(Charset::utf8, codes());
    ScreenModel screen(100, 30);
    std::string out;
    painter.restart(out, dark, {100, 30});
    EXPECT_EQ(out, "\x1b[0m\x1b[2J") << "the terminal's own background is the dark one";
    screen.feed(out);
    std::mt19937 random(11);
    // The kinds cover no attribute, each one alone, and blinking joined with bold or with reverse,
    // so random neighbours make the painter switch attributes both on and off.
    const TerminalCell kinds[] = {blank_cell(dark),           blank_cell(lit),
                                  {U'A', plain, dark, false}, {U'\u2588', bold, dark, false},
                                  {U'B', dark, lit, false},   {U'C', bold, dark, true},
                                  {U'D', dark, lit, true}};
    for (int frame = 0; frame < 40; ++frame) {
        int changes = frame % 10 == 0 ? 2000 : static_cast<int>(random() % 40);
        // The right side of an assignment is evaluated first since C++17, so the first draw picks
        // the kind and the second the cell.
        for (int k = 0; k < changes; ++k) picture[random() % picture.size()] = kinds[random() % std::size(kinds)];
        out.clear();
        painter.paint(picture, out);
        screen.feed(out);
        // A 100x30 terminal leaves 20 columns and 5 rows over, hence row 2 and column 10.
        expect_shades(screen, picture, 2, 10);
        if (HasFatalFailure()) return;
    }
}

TEST_F(PainterWithoutColours, AttributesGoOffAllAtOnceAndComeBackOneByOne) {
    Painter painter(Charset::utf8, codes());
    std::string out;
    painter.restart(out, dark, {80, 25});
    picture[0] = {U'A', bold, dark, false};
    picture[1] = {U'B', bold, dark, true};
    picture[2] = {U'C', dark, lit, false};
    picture[3] = {U'D', plain, dark, false};
    out.clear();
    painter.paint(picture, out);
    // B only adds blinking to A's bold, so one code is enough. C must lose both, which takes a
    // full reset before reverse goes on, and D needs nothing but the reset. The move leaves out
    // column 1, which is the default.
    EXPECT_EQ(out, "\x1b[1H\x1b[1mA\x1b[5mB\x1b[0m\x1b[7mC\x1b[0mD");
}

// Painters for terminals that differ from the default one.
class PainterFor : public ::testing::Test {
protected:
    ColourMapper colours{ColourDepth::palette256};
    TerminalColour black = colours.text_colour(0);
    // Each test changes these before it builds its Painter, which takes them in its constructor.
    PaintCodes codes;
    Picture picture{};
    void SetUp() override { picture.fill(blank_cell(black)); }
};

// A terminal that erases in its own background gets the black written.
TEST_F(PainterFor, ClearingInTheTerminalsOwnBackground) {
    codes.erases_in_background = false;
    Painter painter(Charset::utf8, codes);
    // The model has to erase the way codes says. Its cells then have no background after a clear,
    // so the check below passes only if black was written into the margins too.
    ScreenModel screen(100, 30, false);
    std::string out;
    painter.restart(out, black, {100, 30});
    picture[0] = {U'A', colours.text_colour(7), black, false};
    painter.paint(picture, out);
    screen.feed(out);
    ASSERT_EQ(screen.malformed(), 0);
    for (int row = 0; row < 30; ++row)
        for (int column = 0; column < 100; ++column)
            ASSERT_EQ(screen.at(row, column).background, "48;5;16") << "row " << row << " column " << column;
    EXPECT_EQ(screen.at(2, 10).glyph, U'A');
}

// Where writing the bottom-right cell would scroll the screen, it is left
// unwritten, and everything else is drawn.
TEST_F(PainterFor, AWriteToTheLastCellThatWouldScroll) {
    codes.erases_in_background = false;
    codes.last_cell_scrolls = true;
    picture.fill({U'x', colours.text_colour(7), black, false});
    // The last cell of the terminal is the picture's own corner at 80x25, a cell of row 23 at
    // 80x24, and part of the black margin at 90x25.
    for (TerminalSize size : {TerminalSize{80, 25}, TerminalSize{80, 24}, TerminalSize{90, 25}}) {
        Painter painter(Charset::utf8, codes);
        ScreenModel screen(size.columns, size.rows, false);
        std::string out;
        painter.restart(out, black, size);
        painter.paint(picture, out);
        screen.feed(out);
        // The model never scrolls, so the write count is what gives a forbidden write away.
        EXPECT_EQ(screen.at(size.rows - 1, size.columns - 1).writes, 0) << size.columns << "x" << size.rows;
        for (int row = 0; row < size.rows; ++row)
            for (int column = 0; column < size.columns; ++column)
                if (row != size.rows - 1 || column != size.columns - 1) {
                    ASSERT_GE(screen.at(row, column).writes, 1)
                        << size.columns << "x" << size.rows << ": row " << row << " column " << column;
                }
    }
}

// A cursor that cannot be hidden waits at the foot of the picture, on the
// row the program keeps blank, after every change.
TEST_F(PainterFor, ACursorThatCannotBeHidden) {
    codes.cursor_shows = true;
    Painter painter(Charset::utf8, codes);
    ScreenModel screen(100, 30);
    std::string out;
    painter.restart(out, black, {100, 30});
    for (int column = 0; column < 10; ++column)
        picture[12 * picture_columns + 30 + column] = {U'Z', colours.text_colour(7), black, false};
    painter.paint(picture, out);
    screen.feed(out);
    // The last Z stands at picture row 12, column 39, so the cursor gets here only by a move of
    // its own after the drawing.
    EXPECT_EQ(screen.cursor_row(), 2 + 24);
    EXPECT_EQ(screen.cursor_column(), 10);
    out.clear();
    painter.paint(picture, out);
    EXPECT_EQ(out, "") << "nothing changed, nothing to write";
}

}  // namespace
}  // namespace host::terminal
