#include "host/web/run_recording.h"

#include <algorithm>

#include "app/program_run.h"

namespace web {

namespace {

// Keeps a scene whenever a retrace shows something new.
class SceneKeeper : public vpc::Observer {
public:
    explicit SceneKeeper(RunRecording& recording) : recording_(recording) {}

    void keep(const vpc::Machine& machine) {
        host::ScreenSnapshot screen = host::take_snapshot(machine);
        if (have_last_ && host::same_picture(last_, screen)) return;
        Scene scene{machine.now(), screen, 0};
        if (!screen.text_mode) {
            auto& pool = recording_.framebuffers;
            if (pool.empty() || pool.back() != screen.framebuffer) pool.push_back(screen.framebuffer);
            scene.framebuffer = pool.size() - 1;
            scene.screen.framebuffer.clear();
        }
        recording_.scenes.push_back(std::move(scene));
        last_ = std::move(screen);
        have_last_ = true;
    }

    void retrace(vpc::Machine& machine) override { keep(machine); }

private:
    RunRecording& recording_;
    host::ScreenSnapshot last_;
    bool have_last_ = false;
};

}  // namespace

size_t RunRecording::scene_at(uint64_t clock) const {
    auto after = std::upper_bound(scenes.begin(), scenes.end(), clock,
                                  [](uint64_t c, const Scene& s) { return c < s.clock; });
    return after == scenes.begin() ? 0 : static_cast<size_t>(after - scenes.begin()) - 1;
}

host::ScreenSnapshot RunRecording::screen_of(size_t scene) const {
    host::ScreenSnapshot screen = scenes[scene].screen;
    if (!screen.text_mode) screen.framebuffer = framebuffers[scenes[scene].framebuffer];
    return screen;
}

RunRecording record_run(const pc::dos::TimeOfDay& time, const std::vector<KeyEvent>& keys) {
    RunRecording recording;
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

}  // namespace web
