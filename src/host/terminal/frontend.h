// The front end for a terminal without a display: the run drawn with text
// on the alternate screen of the controlling terminal.
#pragma once
#include <memory>

#include "host/frontend.h"

namespace host::terminal {

std::unique_ptr<Frontend> make_terminal_frontend();

}  // namespace host::terminal
