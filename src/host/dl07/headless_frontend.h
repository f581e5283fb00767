// No picture at all: the run keeps its real timing, and with nothing to show
// and no keyboard it wakes only for its outputs.
#pragma once
#include "host/frontend.h"

namespace host::dl07 {

class HeadlessFrontend : public Frontend {
public:
    bool open(std::string&) override { return true; }
    void close() override {}
};

}  // namespace host::dl07
