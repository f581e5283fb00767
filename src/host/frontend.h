// A way of showing a run to a person: a window, a terminal, or nothing.
#pragma once
#include <memory>
#include <string>

#include "vpc/machine.h"

namespace host {

class Frontend : public vpc::Host {
public:
    // Takes over the display; false, with a one-line reason, when it cannot.
    virtual bool open(std::string& error) = 0;
    // Gives back all it took. Safe to call twice, and from a failure path.
    virtual void close() = 0;
};

}  // namespace host
