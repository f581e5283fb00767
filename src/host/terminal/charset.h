// The character set the terminal is told to expect by the locale: UTF-8, or
// else plain ASCII, where the block and shade characters of the picture
// become the ASCII characters nearest their shapes.
#pragma once
#include <string>

namespace host::terminal {

enum class Charset { utf8, ascii };

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG), as
// setlocale and nl_langinfo(CODESET) tell it. A locale the system lacks
// counts by its name. The process's own locale is left as it was.
Charset locale_charset();

// The ASCII character nearest in shape to `c`, one of the characters a
// picture can hold (code page 437 and the quadrant blocks); '?' for any other.
char ascii_shape(char32_t c);

// Appends `c` as the character set writes it.
void append_glyph(std::string& out, char32_t c, Charset charset);

}  // namespace host::terminal
