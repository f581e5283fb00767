// What a screen reader should say of a screen: its lines of words, read
// back from what the monitor shows, so that the page announces the texts
// the run puts up and no other copy of them.
#pragma once
#include <string>

#include "host/picture/frame_render.h"

namespace host::web {

// The rows that hold words, top to bottom, in UTF-8, one a line, each with
// its runs of blanks as one space. A row of block, shade or line-drawing
// characters is a picture, not words, even where letters sit in it; text
// in its background colour, or drawn in the 256-colour mode in a colour
// that looks like the background, does not show and is not read. Mode 13
// text is told from its pixels by the 8x8 font.
std::string screen_words(const picture::ScreenSnapshot& screen);

}  // namespace host::web
