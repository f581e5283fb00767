// The run as the page keeps it: what the monitor shows at every retrace, the
// speaker's timeline and the end, and the same run again with a key.
#include "host/web/run_recording.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/program_run.h"

namespace {

constexpr pc::dos::TimeOfDay midnight{0, 0, 0, 0};
constexpr uint8_t space = 0x39;

// The picture at each retrace of a plain run, as a monitor samples it.
class EveryRetrace : public vpc::Observer {
public:
    void retrace(vpc::Machine& machine) override {
        clocks.push_back(machine.now());
        screens.push_back(host::picture::take_snapshot(machine));
    }
    std::vector<uint64_t> clocks;
    std::vector<host::picture::ScreenSnapshot> screens;
};

struct PlainRun {
    EveryRetrace retraces;
    std::vector<vpc::SpeakerChange> speaker;
    uint64_t end = 0;
    host::picture::ScreenSnapshot last;
};

std::unique_ptr<PlainRun> plain_run(const std::vector<host::web::KeyEvent>& keys = {}) {
    auto run = std::make_unique<PlainRun>();
    vpc::Setup setup;
    setup.time_of_day = midnight;
    vpc::Machine machine(setup);
    for (const host::web::KeyEvent& key : keys) machine.schedule_scancode(key.clock, key.scancode, key.ascii);
    machine.set_observer(&run->retraces);
    EXPECT_EQ(machine.run([] { intro_main(); }).outcome, vpc::Outcome::exited);
    run->speaker = machine.speaker_timeline();
    run->end = machine.now();
    run->last = host::picture::take_snapshot(machine);
    return run;
}

bool same_changes(const vpc::SpeakerChange& a, const vpc::SpeakerChange& b) {
    return a.clock == b.clock && a.divisor == b.divisor && a.gate == b.gate;
}

// The clock of the first retrace at which palette entry 250 is full red.
uint64_t hold_start(const host::web::RunRecording& recording) {
    for (const host::web::Scene& scene : recording.scenes)
        if (!scene.screen.text_mode && scene.screen.dac[250].red == 63) return scene.clock;
    return 0;
}

TEST(RunRecording, ShowsAtEveryRetraceWhatTheMonitorShowed) {
    host::web::RunRecording recording = host::web::record_run(midnight, {});
    ASSERT_EQ(recording.failure, "");
    std::unique_ptr<PlainRun> plain = plain_run();
    ASSERT_GT(plain->retraces.clocks.size(), 1000u);
    // The last retrace falls in the instant the program sets DOS's mode
    // again and exits: from then on the page shows what it left.
    for (size_t n = 0; n < plain->retraces.clocks.size() && plain->retraces.clocks[n] < plain->end; ++n) {
        host::picture::ScreenSnapshot kept = recording.screen_of(recording.scene_at(plain->retraces.clocks[n]));
        ASSERT_TRUE(host::picture::same_picture(kept, plain->retraces.screens[n])) << "retrace " << n + 1;
    }
    EXPECT_EQ(recording.end_clock, plain->end);
    EXPECT_TRUE(host::picture::same_picture(recording.screen_of(recording.scenes.size() - 1), plain->last))
        << "the last scene is the screen the program leaves for DOS";
    // That retrace's own picture comes just before, at the same clock.
    ASSERT_EQ(plain->retraces.clocks.back(), plain->end);
    const size_t last_retrace = recording.scenes.size() - 2;
    EXPECT_EQ(recording.scenes[last_retrace].clock, plain->end);
    EXPECT_TRUE(host::picture::same_picture(recording.screen_of(last_retrace), plain->retraces.screens.back()));
}

TEST(RunRecording, KeepsAFewScenesAndTheCreditsPixelsOnce) {
    host::web::RunRecording recording = host::web::record_run(midnight, {});
    EXPECT_EQ(recording.scenes.front().clock, 0u);
    const size_t count = recording.scenes.size();
    for (size_t i = 1; i + 1 < count; ++i)
        EXPECT_LT(recording.scenes[i - 1].clock, recording.scenes[i].clock) << "scene " << i;
    // Blank, title, black, red 1 to 63 and 62 to 1, the 80-column text
    // mode DOS had. 63 and 0 are each sent twice and show once; the last
    // retrace, which shows red 1, falls in the instant the program sets
    // DOS's mode and exits, so the text mode shares its clock, and 0 comes
    // after it.
    EXPECT_EQ(count, 129u);
    EXPECT_EQ(recording.scenes[count - 2].screen.dac[250].red, 1);
    EXPECT_EQ(recording.scenes[count - 2].clock, recording.scenes[count - 1].clock);
    EXPECT_EQ(recording.framebuffers.size(), 1u) << "the fade changes the palette only";
    host::picture::ScreenSnapshot last = recording.screen_of(recording.scenes.size() - 1);
    EXPECT_TRUE(last.text_mode);
    EXPECT_EQ(last.columns, 80);
}

TEST(RunRecording, TheSpeakerTimelineIsTheRunsOwn) {
    host::web::RunRecording recording = host::web::record_run(midnight, {});
    std::unique_ptr<PlainRun> plain = plain_run();
    ASSERT_EQ(recording.speaker.size(), plain->speaker.size());
    for (size_t i = 0; i < plain->speaker.size(); ++i)
        EXPECT_TRUE(same_changes(recording.speaker[i], plain->speaker[i])) << "change " << i;
}

TEST(RunRecording, AKeyAtTLeavesEverythingBeforeTAsItWas) {
    host::web::RunRecording without = host::web::record_run(midnight, {});
    uint64_t key = hold_start(without) + vpc::clock_hz / 2;
    ASSERT_GT(key, vpc::clock_hz / 2);
    host::web::RunRecording with = host::web::record_run(midnight, {{key, space, ' '}, {key + 1000, space | 0x80, 0}});
    ASSERT_EQ(with.failure, "");
    size_t before = 0;
    while (before < without.scenes.size() && without.scenes[before].clock < key) ++before;
    ASSERT_GT(before, 60u);
    for (size_t i = 0; i < before; ++i) {
        ASSERT_EQ(with.scenes[i].clock, without.scenes[i].clock) << "scene " << i;
        ASSERT_TRUE(host::picture::same_picture(with.screen_of(i), without.screen_of(i))) << "scene " << i;
    }
    for (size_t i = 0; i < without.speaker.size(); ++i) {
        if (without.speaker[i].clock < key) {
            EXPECT_TRUE(same_changes(with.speaker[i], without.speaker[i])) << i;
        }
    }
    // The key ends the hold: the fade-out follows at once (63 again after the
    // next retrace, 62 after the one after, seen from the third), and the
    // run ends that much sooner.
    EXPECT_EQ(with.scenes[before].screen.dac[250].red, 62);
    EXPECT_LE(with.scenes[before].clock - key, vpc::retrace_clock(3) + 1);
    EXPECT_LT(with.end_clock + vpc::clock_hz, without.end_clock);
}

TEST(RunRecording, TheClockReadingPicksTheLogoColour) {
    // The attribute of the logo's first character: row 5, column 28.
    struct Case {
        pc::dos::TimeOfDay time;
        uint8_t colour;
    } cases[] = {{{0, 0, 0, 0}, 11}, {{12, 0, 0, 0}, 8}, {{23, 59, 59, 99}, 6}};
    for (const Case& c : cases) {
        host::web::RunRecording recording = host::web::record_run(c.time, {});
        host::picture::ScreenSnapshot title = recording.screen_of(recording.scene_at(vpc::clock_hz));
        ASSERT_TRUE(title.text_mode);
        EXPECT_EQ(title.cells[4 * 80 + 27] >> 8, c.colour) << int(c.time.hours) << ":" << int(c.time.minutes);
    }
}

}  // namespace
