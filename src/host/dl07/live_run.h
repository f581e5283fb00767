// One live run as the user meets it: the chosen picture and, beside it,
// the sound, both paced by the wall clock.
#pragma once
#include "host/dl07/audio_out.h"
#include "host/frontend.h"
#include "vpc/machine.h"

namespace host {

class LiveRun : public vpc::Observer {
public:
    LiveRun(Frontend& video, AudioOut& audio) : video_(video), audio_(audio) {}

    void pace(vpc::Machine& machine, uint64_t clock) override;
    void retrace(vpc::Machine& machine) override { video_.retrace(machine); }
    void speaker_changed(vpc::Machine&, const vpc::SpeakerChange& change) override { audio_.speaker_changed(change); }
    void stdout_written(vpc::Machine& machine, const uint8_t* bytes, size_t length) override {
        video_.stdout_written(machine, bytes, length);
    }

private:
    Frontend& video_;
    AudioOut& audio_;
    bool started_ = false;
};

}  // namespace host
