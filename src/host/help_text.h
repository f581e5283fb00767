// How the programs' helps lay out their words: a help keeps its words as
// lines apart by \n, and sets them in a column of their own.
#pragma once
#include <stddef.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace host {

// Each line of `words` after `indent` blanks, each ended by a line end.
inline std::string indented_lines(std::string_view words, size_t indent) {
    std::string text;
    for (size_t start = 0; start <= words.size();) {
        size_t end = std::min(words.find('\n', start), words.size());
        text.append(indent, ' ').append(words.substr(start, end - start)) += '\n';
        start = end + 1;
    }
    return text;
}

}  // namespace host
