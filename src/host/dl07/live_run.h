// One live run as the user meets it: the chosen picture and, beside it,
// the sound, both paced by the wall clock; a stop signal ends it.
#pragma once
#include "host/dl07/audio_out.h"
#include "host/frontend.h"
#include "vpc/machine.h"

namespace host::dl07 {

class LiveRun : public vpc::Observer, private PaceListener {
public:
    LiveRun(Frontend& video, AudioOut& audio);

    void pace(vpc::Machine& machine, uint64_t clock) override;
    void retrace(vpc::Machine& machine) override;
    void speaker_changed(vpc::Machine& machine, const vpc::SpeakerChange& change) override;
    void stdout_written(vpc::Machine& machine, const uint8_t* bytes, size_t length) override;
    // After the run: waits until the wall clock reaches its end, so that the
    // run lasts as long as it did on the machine.
    void finish(vpc::Machine& machine);

private:
    void pacing_starts() override { audio_.wake_device(); }
    void pacing_started(const LiveClock& clock) override { audio_.start(clock); }
    void run_halted(uint64_t now, uint64_t until) override { audio_.run_halted(now, until); }
    void clock_moved(const LiveClock& clock) override { audio_.clock_moved(clock); }
    uint64_t heard_delay() const override { return audio_.heard_delay(); }
    // True once a stop signal came: the picture and the sound are given back
    // and the rest of the run goes by unseen, unheard, at full speed.
    bool stopping(vpc::Machine& machine);

    Frontend& video_;
    AudioOut& audio_;
    bool stopped_ = false;
};

}  // namespace host::dl07
