// No picture at all: the run keeps its real timing.
#pragma once
#include "host/frontend.h"
#include "host/live_clock.h"

namespace host {

class HeadlessFrontend : public Frontend {
public:
    bool open(std::string&) override { return true; }
    void close() override {}
    void pace(vpc::Machine& machine, uint64_t clock) override;

private:
    LiveClock clock_;
    bool started_ = false;
};

}  // namespace host
