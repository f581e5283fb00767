// A terminal's size in character cells.
#pragma once

namespace host::terminal {

struct TerminalSize {
    int columns = 0, rows = 0;
};

}  // namespace host::terminal
