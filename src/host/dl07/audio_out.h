// Live sound: the speaker timeline played through SDL audio as the run goes.
//
// The run's thread adds speaker changes as the program makes them; the audio
// thread renders the timeline a fixed short delay behind the wall clock, so
// every change it needs is already known and a tone lands exactly where the
// timer put it, only shifted by that delay. The sound device and the server
// behind it add their own; the sum is how late the sound is heard, which
// the picture is shown as late as.
#pragma once
#include <stdint.h>

#include <SDL_audio.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "host/dl07/server_latency.h"
#include "host/live_clock.h"
#include "host/sound/speaker_synth.h"

namespace host::dl07 {

class AudioOut {
public:
    AudioOut() = default;
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Opens the default output device, still paused; false, with the reason,
    // when there is none.
    bool open(const sound::SynthOptions& options, std::string& error);
    // Lets the device run, on silence, and waits (a little while at most,
    // and not past a stop signal) until it asks for sound: a sound server
    // may take long to wake an idle output, and a run started before it
    // asked would be heard from the middle of its first notes.
    void wake_device();
    // Starts the sound; `clock` tells where virtual time stands on the wall.
    void start(const LiveClock& clock);
    // Stops the sound and gives the device back. Safe to call twice.
    void close();
    bool is_open() const { return device_ != 0; }
    // How long after its virtual time a sound is heard, in timer clocks as
    // the live clock counts them; 0 with no device. Any thread may ask.
    uint64_t heard_delay() const;

    // --- from the run's thread ---------------------------------------------
    void speaker_changed(const vpc::SpeakerChange& change);
    // The run is halted at `now` and sleeps until the wall clock reaches
    // `until`: nothing can change the speaker before either of them.
    void run_halted(uint64_t now, uint64_t until);
    // The run is over: nothing more will change.
    void run_ended();
    // The run's wall clock was set again (after a stop): the sound follows it.
    void clock_moved(const LiveClock& clock);

private:
    static void fill(void* self, Uint8* stream, int bytes);
    void fill(float* out, size_t count);
    // The device asked at `asked_at` for sound from timeline sample
    // `first_sample` on (negative: silence before the timeline).
    void note_lead(uint64_t asked_at, int64_t first_sample);
    // Every change before this clock is known (called with the lock held).
    uint64_t known_before_locked() const;

    SDL_AudioDeviceID device_ = 0;
    uint64_t delay_clocks_ = 0;
    // What the device holds before a sample it is given is heard, where the
    // server behind it cannot be asked: one buffer.
    uint64_t device_clocks_ = 0;
    ServerLatency server_;
    // How far behind the live clock the device asks for sound: the least of
    // the last requests (about 1.4 s of them), each noted in `leads_`.
    std::atomic<uint64_t> lead_clocks_{0};
    std::array<int64_t, 32> leads_{};
    size_t leads_noted_ = 0;
    std::vector<float> scratch_;

    std::mutex mutex_;
    std::condition_variable changed_;
    sound::SpeakerSynth synth_;
    LiveClock clock_;
    bool started_ = false;
    bool asked_ = false;  // the device has asked for sound since it was let run
    bool anchored_ = false;
    bool ended_ = false;
    uint64_t halted_at_ = 0, halted_until_ = 0;
    int64_t silence_owed_ = 0;  // samples to play before the timeline begins
};

}  // namespace host::dl07
