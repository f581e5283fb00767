// The stage's own words (the line to start, to play again, a refused
// setting) on an 80 x 25 text screen in the VGA font, light grey on black,
// centred on the middle row; a long one is broken between words onto the
// rows below. The text is UTF-8, drawn in the glyphs of code page 437.
#pragma once
#include <string>

#include "host/picture/frame_render.h"

namespace host::web {

picture::ScreenSnapshot notice_screen(const std::string& text);

}  // namespace host::web
