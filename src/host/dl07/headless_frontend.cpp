/*
 * Holds the run to the wall clock, which is set at the first call so that earlier setup does not
 * count as lateness.
 */
#include "host/dl07/headless_frontend.h"

namespace host {

void HeadlessFrontend::pace(vpc::Machine& machine, uint64_t clock) {
    if (!started_) {
        started_ = true;
        clock_.resync(machine.now());
    }
    while (!clock_.wait_until(clock, std::chrono::milliseconds(100))) {
    }
}

}  // namespace host
