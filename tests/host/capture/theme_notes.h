// The notes of the program's own theme tune, read from its music string the
// way the timing and pitch rules say it plays: so the expectations follow the
// tune if its notes are ever changed.
#pragma once
#include <string>
#include <vector>

namespace capture_test {

struct ExpectedNote {
    char letter;
    int octave;
    double tone_hz;  // what the timer actually puts out: 1193182 / divisor
};

// The tune's notes in order; `error` names anything this reader does not know.
std::vector<ExpectedNote> theme_notes(std::string& error);

}  // namespace capture_test
