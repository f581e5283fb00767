// A way of showing a run to a person: a window, a terminal, or nothing.
#pragma once
#include <memory>
#include <string>

#include "vpc/machine.h"

namespace host {

class Frontend : public vpc::Observer {
public:
    // Takes over the display; false, with a one-line reason, when it cannot.
    virtual bool open(std::string& error) = 0;
    // Gives back all it took. Safe to call twice, and from a failure path.
    virtual void close() = 0;
    // The user put the picture away (closed the window): the run is to
    // finish unseen and unheard, at full speed.
    virtual bool closed_by_user() const { return false; }

    // Only redirected output comes here: the picture goes to the screen, the
    // texts to the file or pipe, as they are written.
    void stdout_written(vpc::Machine& machine, const uint8_t* bytes, size_t length) override;
};

}  // namespace host
