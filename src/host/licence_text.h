// What every program of Dusk Lantern 07 says of its licence after its
// version line: one text, so that dl07 and dl07-capture never tell two.
#pragma once
#include <string>

namespace host {

// The code's licence in one sentence, a blank line, then the fonts'
// attribution that every program drawing with the glyphs must carry.
std::string licence_text();

}  // namespace host
