#include "host/dl07/live_run.h"

#include "host/live_clock.h"

namespace host {

void LiveRun::pace(vpc::Machine& machine, uint64_t clock) {
    if (!started_) {
        started_ = true;
        LiveClock start;
        start.resync(machine.now());
        audio_.start(start);
    }
    audio_.run_halted(machine.now(), clock);
    video_.pace(machine, clock);
    if (video_.closed_by_user()) {
        // The run goes on to its normal end, at full speed, unseen and unheard.
        audio_.close();
        machine.set_free_running(true);
    }
}

}  // namespace host
