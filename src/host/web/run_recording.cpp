#include "host/web/run_recording.h"

#include <algorithm>

#include "app/program_run.h"

namespace host::web {

namespace {

// Most retraces change nothing, and the rest of mode 13's change only the
// palette (a fade); a copy of its 64,000 pixels at each would cost more than
// the whole run, so they are compared where they lie and kept once.
// Eight bytes at a time: the C library under WebAssembly compares one by one,
// which at every retrace would take longer than the run itself.
bool same_bytes(const void* a, const void* b, size_t count) {
    const unsigned char *p = static_cast<const unsigned char*>(a), *q = static_cast<const unsigned char*>(b);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t x, y;
        __builtin_memcpy(&x, p + i, 8);
        __builtin_memcpy(&y, q + i, 8);
        if (x != y) return false;
    }
    for (; i < count; ++i)
        if (p[i] != q[i]) return false;
    return true;
}

bool same_pixels(const vpc::Machine& machine, const picture::ScreenSnapshot& shown) {
    const std::vector<uint8_t>& now = machine.framebuffer();
    return now.size() == shown.framebuffer.size() && same_bytes(now.data(), shown.framebuffer.data(), now.size());
}

bool same_dac(const vpc::Machine& machine, const picture::ScreenSnapshot& shown) {
    for (int i = 0; i < 256; ++i) {
        vpc::Rgb now = machine.dac(i), then = shown.dac[static_cast<size_t>(i)];
        if (now.red != then.red || now.green != then.green || now.blue != then.blue) return false;
    }
    return true;
}

bool same_text(const vpc::Machine& machine, const picture::ScreenSnapshot& shown) {
    uint64_t frame = machine.retraces();
    return machine.columns() == shown.columns &&
           same_bytes(machine.text_memory().data(), shown.cells.data(), sizeof shown.cells) &&
           machine.cursor_shape() == shown.cursor_shape && machine.cursor_row() == shown.cursor_row &&
           machine.cursor_column() == shown.cursor_column &&
           picture::blink_phase_on(frame) == picture::blink_phase_on(shown.frame) &&
           picture::cursor_phase_on(frame) == picture::cursor_phase_on(shown.frame);
}

// Keeps a scene whenever a retrace shows something new.
class SceneKeeper : public vpc::Observer {
public:
    explicit SceneKeeper(RunRecording& recording) : recording_(recording) {}

    void keep(const vpc::Machine& machine) {
        bool text = machine.is_text_mode();
        if (have_last_ && text && last_.text_mode && same_text(machine, last_)) return;
        if (have_last_ && !text && !last_.text_mode && same_pixels(machine, last_)) {
            if (same_dac(machine, last_)) return;
            for (int i = 0; i < 256; ++i) last_.dac[static_cast<size_t>(i)] = machine.dac(i);
            last_.frame = machine.retraces();
            Scene scene{machine.now(), {}, recording_.framebuffers.size() - 1};
            scene.screen.text_mode = false;
            scene.screen.columns = last_.columns;
            scene.screen.dac = last_.dac;
            scene.screen.frame = last_.frame;
            add(std::move(scene));
            return;
        }
        picture::ScreenSnapshot screen = picture::take_snapshot(machine);
        if (have_last_ && picture::same_picture(last_, screen)) {
            last_ = std::move(screen);  // the same picture, at this retrace's blink phase
            return;
        }
        std::vector<uint8_t> pixels = std::move(screen.framebuffer);
        Scene scene{machine.now(), screen, 0};
        if (!screen.text_mode) {
            recording_.framebuffers.push_back(pixels);
            scene.framebuffer = recording_.framebuffers.size() - 1;
        }
        add(std::move(scene));
        screen.framebuffer = std::move(pixels);
        last_ = std::move(screen);
        have_last_ = true;
    }

    void retrace(vpc::Machine& machine) override { keep(machine); }

private:
    // A screen the program changes in the very instant of a retrace (its
    // last mode set, just before its exit) follows that retrace's at the
    // same clock: the page, which shows every scene, gives the retrace's
    // one frame (the fade's step to red 1), then what the program left.
    void add(Scene scene) { recording_.scenes.push_back(std::move(scene)); }

    RunRecording& recording_;
    picture::ScreenSnapshot last_;
    bool have_last_ = false;
};

}  // namespace

size_t RunRecording::scene_at(uint64_t clock) const {
    auto after = std::upper_bound(scenes.begin(), scenes.end(), clock,
                                  [](uint64_t c, const Scene& s) { return c < s.clock; });
    return after == scenes.begin() ? 0 : static_cast<size_t>(after - scenes.begin()) - 1;
}

picture::ScreenSnapshot RunRecording::screen_of(size_t scene) const {
    picture::ScreenSnapshot screen = scenes[scene].screen;
    if (!screen.text_mode) screen.framebuffer = framebuffers[scenes[scene].framebuffer];
    return screen;
}

RunRecording record_run(const pc::dos::TimeOfDay& time, const std::vector<KeyEvent>& keys) {
    RunRecording recording;
    recording.scenes.reserve(256);  // a run shows about 130
    vpc::Setup setup;
    setup.time_of_day = time;
    vpc::Machine machine(setup);
    for (const KeyEvent& key : keys) machine.schedule_scancode(key.clock, key.scancode, key.ascii);
    SceneKeeper keeper(recording);
    keeper.keep(machine);  // what the monitor shows before the first retrace
    machine.set_observer(&keeper);
    vpc::RunResult result = machine.run([] { intro_main(); });
    machine.set_observer(nullptr);
    // The screen the program leaves for DOS; no retrace after the exit shows it.
    keeper.keep(machine);
    recording.speaker = machine.speaker_timeline();
    recording.end_clock = machine.now();
    if (result.outcome != vpc::Outcome::exited)
        recording.failure = "the run on the virtual PC stopped: " +
                            (result.fault.empty() ? std::string("it did not exit") : result.fault);
    return recording;
}

}  // namespace host::web
