/*
 * Passes the machine's callbacks on to the picture and the sound, and holds the run to the wall
 * clock through the picture's waits. A stop signal is noticed by polling at pacing, at output and
 * at the finish; from then on the callbacks do nothing and the machine runs freely.
 */
#include "host/dl07/live_run.h"

#include <errno.h>

#include "host/dl07/out_of_memory.h"
#include "host/dl07/stop_signals.h"

namespace host::dl07 {

LiveRun::LiveRun(Frontend& video, AudioOut& audio) : video_(video), audio_(audio) { video_.set_pace_listener(this); }

bool LiveRun::stopping(vpc::Machine& machine) {
    // Latched, so both closes happen once.
    if (stopped_) return true;
    if (stop_signal_received() == 0) return false;
    stopped_ = true;
    audio_.close();
    video_.close();
    machine.set_free_running(true);
    return true;
}

void LiveRun::pace(vpc::Machine& machine, uint64_t clock) {
    throw_if_out_of_memory();
    for (;;) {
        if (stopping(machine)) return;
        Frontend::Paced paced = video_.pace_to(machine, clock);
        if (video_.closed_by_user()) {
            // The run goes on to its normal end, at full speed, unseen and unheard.
            audio_.close();
            // `stopped_` stays false here, so retraces and written text still reach the front end.
            machine.set_free_running(true);
            return;
        }
        // A woken wait may have ended early: look for a stop signal, then wait for the same clock
        // again.
        if (paced != Frontend::Paced::woken) return;
    }
}

void LiveRun::retrace(vpc::Machine& machine) {
    throw_if_out_of_memory();
    if (!stopped_) video_.retrace(machine);
}

void LiveRun::speaker_changed(vpc::Machine&, const vpc::SpeakerChange& change) {
    if (!stopped_) audio_.speaker_changed(change);
}

void LiveRun::stdout_written(vpc::Machine& machine, const uint8_t* bytes, size_t length) {
    if (stopping(machine)) return;
    video_.stdout_written(machine, bytes, length);
    if (video_.output_error() == EPIPE) standard_output_pipe_closed();
}

void LiveRun::finish(vpc::Machine& machine) {
    // The body is empty because the condition does the waiting, checking for a stop before each
    // wait.
    while (!stopping(machine) && video_.finish(machine) == Frontend::Paced::woken) {
    }
}

}  // namespace host::dl07
