/*
 * Checks how a character set is chosen from the locale variables and how pictures are drawn where
 * only ASCII can be shown. The locale cases run under a guard that changes the process environment
 * and restores it, so cases do not leak into each other. The shape cases call the glyph mapping
 * directly, and the last test sends the same picture through a painter once per character set and
 * inspects the bytes.
 */
#include "host/terminal/charset.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "host/picture/cp437.h"
#include "host/terminal/painter.h"

namespace host::terminal {
namespace {

// Sets the locale variables for one case and puts them back afterwards.
class LocaleVariables {
public:
    LocaleVariables(const char* all, const char* ctype, const char* lang) {
        for (const char* name : names_) {
            const char* value = getenv(name);
            // The value is copied because later setenv calls may invalidate getenv's pointer.
            // Entries follow the order of names_, which the destructor relies on to pair them by
            // index.
            saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        set("LC_ALL", all);
        set("LC_CTYPE", ctype);
        set("LANG", lang);
    }
    ~LocaleVariables() {
        for (size_t i = 0; i < saved_.size(); ++i) set(names_[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }

private:
    // A null value removes the variable, while an empty string sets it to empty, so both states
    // survive a save and restore.
    static void set(const char* name, const char* value) {
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    }
    const char* names_[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

TEST(Charset, FollowsTheLocalesCharacterSet) {
    struct Case {
        const char *all, *ctype, *lang;
        Charset expected;
    };
    const Case cases[] = {
        {"C.UTF-8", nullptr, nullptr, Charset::utf8},
        {"C", nullptr, "C.UTF-8", Charset::ascii},  // LC_ALL wins
        {nullptr, nullptr, "C", Charset::ascii},
        {nullptr, nullptr, "POSIX", Charset::ascii},
        {nullptr, "C.UTF-8", "C", Charset::utf8},  // LC_CTYPE before LANG
        {nullptr, nullptr, nullptr, Charset::ascii},
        // Locales this system may lack count by their names.
        {"xx_XX.UTF-8", nullptr, nullptr, Charset::utf8},
        {"xx_XX.utf8", nullptr, nullptr, Charset::utf8},
        {"xx_XX.ISO-8859-1", nullptr, nullptr, Charset::ascii},
        {nullptr, nullptr, "xx_XX.ISO-8859-15", Charset::ascii},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so the environment is restored before the next case
        // saves it.
        LocaleVariables variables(c.all, c.ctype, c.lang);
        EXPECT_EQ(locale_charset(), c.expected)
            << "LC_ALL=" << (c.all ? c.all : "") << " LC_CTYPE=" << (c.ctype ? c.ctype : "")
            << " LANG=" << (c.lang ? c.lang : "");
    }
}

TEST(Charset, EveryCharacterOfAPictureHasAnAsciiShape) {
    for (int code = 0; code < 256; ++code) {
        char shape = ascii_shape(picture::cp437::to_unicode[code]);
        // The lower bound also rejects bytes above 0x7F where char is signed, as they compare
        // negative.
        EXPECT_TRUE(shape >= 0x20 && shape < 0x7F) << "code " << code;
        if (code >= 0x20 && code < 0x7F) {
            EXPECT_EQ(shape, static_cast<char>(code));
        }
    }
    // The ten quadrant blocks must each have a shape of their own choosing, not the '?' that
    // unmapped characters get.
    for (char32_t quadrant = U'\u2596'; quadrant <= U'\u259F'; ++quadrant) EXPECT_NE(ascii_shape(quadrant), '?');
    EXPECT_EQ(ascii_shape(U'\u4E00'), '?') << "a character no picture holds";
}

TEST(Charset, TheLogosBlocksAndShadesKeepTheirShapesInAscii) {
    struct Case {
        char32_t glyph;
        char expected;
    };
    const Case cases[] = {
        {U'\u2588', '#'}, {U'\u2584', '_'}, {U'\u2580', '"'}, {U'\u258C', '['}, {U'\u2590', ']'},
        {U'\u2591', '.'}, {U'\u2592', ':'}, {U'\u2593', '%'}, {U'\u2502', '|'}, {U'\u2219', '.'},
    };
    for (const Case& c : cases) EXPECT_EQ(ascii_shape(c.glyph), c.expected) << static_cast<uint32_t>(c.glyph);
}

TEST(Charset, AnAsciiPainterWritesNoByteAboveAscii) {
    ColourMapper colours{ColourDepth::palette256};
    Picture picture{};
    picture.fill(blank_cell(colours.text_colour(0)));
    const char32_t glyphs[] = {U'\u2588', U'\u2584', U'\u2580', U'\u2591', U'\u2592', U'\u2593', U'\u2219', U'A'};
    for (size_t i = 0; i < std::size(glyphs); ++i)
        picture[i] = {glyphs[i], colours.text_colour(11), colours.text_colour(0), false};
    for (Charset charset : {Charset::ascii, Charset::utf8}) {
        Painter painter(charset);
        std::string out;
        painter.restart(out, colours.text_colour(0), {80, 25});
        painter.paint(picture, out);
        bool above_ascii = false;
        // Without the cast, a signed char such as 0xE2, the first UTF-8 byte of U+2588, would be
        // negative and never reach 0x80.
        for (char c : out) above_ascii = above_ascii || static_cast<unsigned char>(c) >= 0x80;
        EXPECT_EQ(above_ascii, charset == Charset::utf8);
        if (charset == Charset::ascii) {
            // The eight glyphs sit side by side in the same colours, so their shapes are expected
            // in one run with no escape sequence between them.
            EXPECT_NE(out.find("#_\".:%.A"), std::string::npos) << out;
        }
    }
}

}  // namespace
}  // namespace host::terminal
