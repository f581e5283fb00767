// A way of showing a run to a person: a window, a terminal, or nothing.
//
// The front end also paces the run to the wall clock. The machine halts at
// every event (each timer tick, each retrace, each key), but only retraces
// need the wall clock: one whose picture is new is met on time, and so is
// one that a key the front end only sees by looking may have to come
// before; one with nothing new may be met a frame late where every key
// wakes the run the moment it comes. Everything between runs at once, and
// the run sleeps, waking early only for input or a signal.
//
// The sound is heard later than the machine makes it (it is rendered
// behind the wall clock, and the device and the sound server add their
// queues), so each frame is held back as long and shown when its sound is
// heard: the machine keeps to the wall clock, and so a key reaches it when
// it was pressed, while what it shows is shown as late as it sounds.
#pragma once
#include <stdint.h>

#include <memory>
#include <string>

#include "host/live_clock.h"
#include "vpc/machine.h"

namespace host {

// What serving the front end's input brought.
struct Served {
    bool key = false;            // a key went into the machine: it must look at its events again
    bool clock_stopped = false;  // the process was stopped and has continued: the time stopped is not made up for
};

// Hears how the run is paced: the sound, which plays beside the picture.
class PaceListener {
public:
    virtual ~PaceListener() = default;
    // Virtual time is about to start on the wall clock: whatever must be
    // running by then (the sound device) is made ready, at some cost of
    // time that the run then does not make up for.
    virtual void pacing_starts() {}
    // Virtual time starts on the wall clock.
    virtual void pacing_started(const LiveClock& clock) = 0;
    // The run is halted at `now` and sleeps until the wall clock reaches
    // `until` at most: nothing can change the speaker before either.
    virtual void run_halted(uint64_t now, uint64_t until) = 0;
    // The wall clock was set again (after a stop).
    virtual void clock_moved(const LiveClock& clock) = 0;
    // How long after its virtual time the run's sound is heard, in timer
    // clocks on the wall clock: 0 when nothing is heard.
    virtual uint64_t heard_delay() const = 0;
};

class Frontend : public vpc::Observer {
public:
    // Takes over the display; false, with a one-line reason, when it cannot.
    virtual bool open(std::string& error) = 0;
    // Gives back all it took. Safe to call twice, and from a failure path.
    virtual void close() = 0;
    // The user put the picture away (closed the window): the run is to
    // finish unseen and unheard, at full speed.
    virtual bool closed_by_user() const { return false; }

    // --- pacing ------------------------------------------------------------
    enum class Paced {
        ran_ahead,  // nothing is due at `clock`: the machine goes on at once
        reached,    // the wall clock reached `clock`
        key,        // a key went in: the machine must look at its events again
        woken,      // a signal came: the caller looks at its flags
        closed,     // the user closed the picture
    };
    // Paces the machine, halted before virtual time `clock`, to the wall clock.
    Paced pace_to(vpc::Machine& machine, uint64_t clock);
    // Waits until the wall clock reaches the end of the run.
    Paced finish(vpc::Machine& machine);
    // A front end on its own paces the run itself.
    void pace(vpc::Machine& machine, uint64_t clock) override;
    void set_pace_listener(PaceListener* listener) { listener_ = listener; }

    // Only redirected output comes here: the picture goes to the screen, the
    // texts to the file or pipe, when the program writes them on the wall
    // clock.
    void stdout_written(vpc::Machine& machine, const uint8_t* bytes, size_t length) override;
    // The errno of the write to standard output that failed, 0 while none
    // has: from then on the texts are dropped, and the run goes on as it
    // would on DOS.
    int output_error() const { return output_error_; }

protected:
    // When the retrace that comes next must be met.
    enum class Meet {
        on_time,     // it shows something new, or a key that comes before it must reach the machine first
        frame_late,  // nothing new, and a key comes in the moment it is pressed: the machine may fall a frame behind
        any_time,    // no picture and no keys: the machine may run ahead
    };
    virtual Meet meet_retrace(const vpc::Machine&) const { return Meet::any_time; }
    // A descriptor that becomes readable when input arrives (the display's
    // connection), so that a wait ends on it; -1 for none.
    virtual int input_fd() const { return -1; }
    // Input already read from the descriptor and not served yet: the run
    // must not wait before serving it.
    virtual bool input_waiting() const { return false; }
    // Serves what came in since the last call. `wall` is the virtual time the
    // wall clock stands at; `input_ready` tells that input_fd() is readable.
    virtual Served serve(vpc::Machine&, uint64_t wall, bool input_ready) {
        (void)wall;
        (void)input_ready;
        return {};
    }

    // --- frames held back until their sound is heard ------------------------
    static constexpr uint64_t no_frame_held = UINT64_MAX;
    // How late after its retrace a frame is to be shown.
    uint64_t picture_delay() const { return listener_ != nullptr ? listener_->heard_delay() : 0; }
    // The virtual time the wall clock stands at.
    uint64_t wall() const { return clock_.now(); }
    // When the earliest frame held back is due on the wall clock, or
    // no_frame_held.
    virtual uint64_t next_showing() const { return no_frame_held; }
    // Shows every frame held back that is due with the wall clock at `wall`.
    virtual void show_due(uint64_t wall) { (void)wall; }

private:
    void start_pacing(const vpc::Machine& machine);
    // Sleeps until the wall clock reaches `until`, the machine halted before
    // its next event at `clock`.
    Paced wait_for(vpc::Machine& machine, uint64_t clock, uint64_t until);

    LiveClock clock_;
    bool pacing_started_ = false;
    int output_error_ = 0;
    PaceListener* listener_ = nullptr;
};

}  // namespace host
