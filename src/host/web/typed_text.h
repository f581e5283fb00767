// Text from a link's query, which a visitor may type in any script, as the
// page shows it back: as text in its own characters where it is words, on
// the stage in the code page 437 glyphs that can draw it.
#pragma once
#include <stddef.h>

#include <string>
#include <string_view>

#include "host/utf8.h"

namespace host::web {

// Tells where one character (as a reader sees it) ends and the next begins,
// fed the code points in order: a combining accent, a variation selector,
// an emoji modifier and what a joiner joins belong to the character before,
// and regional indicators pair into flags. Enough for Latin, Greek and
// Cyrillic text and for emoji; a cut there never splits a letter from its
// accent or a flag in two.
class CharacterBreaks {
public:
    bool starts_character(char32_t c);

private:
    char32_t previous_ = 0;
    bool odd_regional_run_ = false;
};

// A query value as a message may quote it: as typed, but the characters
// that would act instead of show (line ends and other controls, marks that
// reorder the text around them, bytes that are not UTF-8) as \xNN of their
// bytes, and past 40 characters cut with an ellipsis.
std::string shown_value(std::string_view value);

// UTF-8 text as code page 437 codes for the stage: each character by the
// glyph that draws it, an ellipsis as three dots, marks that join the
// character before left out (a cell holds one glyph), and '?' for the rest.
std::string to_cp437(std::string_view text);

}  // namespace host::web
