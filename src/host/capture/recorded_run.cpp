#include "host/capture/recorded_run.h"

#include <algorithm>
#include <array>

#include "app/program_run.h"
#include "host/picture/screen_watch.h"
#include "host/picture/shown_picture.h"

namespace host::capture {

namespace {

constexpr uint8_t space_scancode = 0x39;

// Watches the run as a monitor would: the two stills and, when asked, each
// change of picture.
class RunWatcher : public vpc::Observer {
public:
    RunWatcher(RecordedRun& run, bool keep_screens) : run_(run), keep_screens_(keep_screens) {}

    // The screen at power-on, before the first retrace.
    void begin(const vpc::Machine& machine) {
        if (!keep_screens_) return;
        last_sampled_ = picture::take_snapshot(machine);
        watch_.looked(machine);
        keep(last_sampled_, 0);
    }

    // After the run: what it did after its last retrace. A palette write
    // lands just after a retrace, before anything else the program does on
    // that clock, so the writes on the last retrace's clock came before any
    // mode change there.
    void end(const vpc::Machine& machine) {
        if (!keep_screens_) return;
        uint64_t next = machine.retraces() + 1;
        const uint64_t last_retrace_clock = vpc::retrace_clock(machine.retraces());
        bool unseen_palette = false;
        for (const vpc::DacWrite& write : machine.dac_writes()) {
            if (machine.retraces() == 0 || write.clock < last_retrace_clock) continue;
            last_sampled_.dac[write.index] = {write.red, write.green, write.blue};
            unseen_palette = true;
        }
        if (unseen_palette && !last_sampled_.text_mode) {
            last_sampled_.frame = next;
            keep(last_sampled_, next++);
        }
        picture::ScreenSnapshot left = picture::take_snapshot(machine);
        left.frame = next;
        keep(left, next);
    }

    void speaker_changed(vpc::Machine&, const vpc::SpeakerChange& change) override {
        // Stays set once the gate has opened, so a pause in the tune before the next retrace does
        // not lose the title.
        if (change.gate) tune_started_ = true;
    }

    void retrace(vpc::Machine& machine) override {
        // A retrace that cannot show anything new shows the screen sampled last.
        if (keep_screens_ && watch_.may_change(machine, machine.retraces())) {
            last_sampled_ = picture::take_snapshot(machine);
            watch_.looked(machine);
            keep(last_sampled_, machine.retraces());
        }
        if (tune_started_ && !have_title_ && machine.is_text_mode()) {
            picture::render_picture(picture::take_snapshot(machine), run_.title);
            have_title_ = true;
        }
        if (!machine.is_text_mode() && have_title_) {
            int brightness = brightest_shown(machine);
            if (brightness > credits_brightness_) {
                credits_brightness_ = brightness;
                picture::render_picture(picture::take_snapshot(machine), run_.credits);
            }
        }
    }

    bool have_title() const { return have_title_; }
    bool have_credits() const { return credits_brightness_ > 0; }

private:
    // Kept only when the pixels differ: a state change the monitor cannot
    // show (a cursor moved while hidden, an entry no pixel shows) makes no frame.
    void keep(const picture::ScreenSnapshot& screen, uint64_t retrace) {
        shown_.show(screen, changed_);
        if (!changed_.empty()) run_.screens.push_back({retrace, screen});
    }

    // The brightest colour any pixel of the graphics screen shows now.
    static int brightest_shown(const vpc::Machine& machine) {
        // Marks the colours in use first, so a bright DAC entry that no pixel shows cannot count
        // and each colour is summed once, however many pixels have it.
        std::array<bool, 256> used{};
        for (uint8_t index : machine.framebuffer()) used[index] = true;
        int brightest = 0;
        for (int i = 0; i < 256; ++i) {
            if (!used[static_cast<size_t>(i)]) continue;
            vpc::Rgb c = machine.dac(i);
            brightest = std::max(brightest, c.red + c.green + c.blue);
        }
        return brightest;
    }

    RecordedRun& run_;
    bool keep_screens_;
    bool tune_started_ = false;
    bool have_title_ = false;
    int credits_brightness_ = 0;
    picture::ScreenWatch watch_;
    picture::ScreenSnapshot last_sampled_;  // the display at the latest retrace
    picture::ShownPicture shown_;           // the pixels of the last screen kept
    std::vector<picture::PixelRect> changed_;
};

}  // namespace

vpc::Setup setup_for(const CaptureOptions& options) {
    vpc::Setup setup;
    setup.time_of_day = options.time_of_day();
    return setup;
}

bool record_run(const CaptureOptions& options, bool keep_screens, RecordedRun& run, std::string& error) {
    vpc::Machine machine(setup_for(options));
    for (uint64_t clock : options.key_clocks) machine.press(clock, space_scancode, ' ');
    RunWatcher watcher(run, keep_screens);
    watcher.begin(machine);
    machine.set_observer(&watcher);
    vpc::RunResult result = machine.run([] { intro_main(); });
    machine.set_observer(nullptr);
    watcher.end(machine);
    if (result.outcome != vpc::Outcome::exited) {
        error = "the run on the virtual PC stopped: " +
                (result.fault.empty() ? std::string("it did not exit") : result.fault);
        return false;
    }
    if (!watcher.have_title() || !watcher.have_credits()) {
        error = watcher.have_title() ? "the run never showed the credits"
                                     : "the run never showed the title screen with the tune";
        return false;
    }
    run.speaker = machine.speaker_timeline();
    run.end_clock = machine.now();
    run.retraces = machine.retraces();
    return true;
}

}  // namespace host::capture
