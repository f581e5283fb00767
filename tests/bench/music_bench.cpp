// How fast the virtual PC plays a tune: two passes of a 32-note string of
// the theme's form (12.2 s of music), as a multiple of real time.
#include <benchmark/benchmark.h>
#include <stdint.h>

#include <chrono>

#include "pc/cpu.h"
#include "services/music.h"
#include "vpc/machine.h"

namespace {

constexpr char tune[] =
    "t230l7o3ap24o4cp24o3ep24o4ap24o3cp24o4ep24o3ap24o4gp24o3ap24o4cp24o3ep24o4ap24o3cp24o4ep24o3ap24gp24"
    "ap24cp24ep24ap24cp24ep24ap24gp24ap24cp24ep24ap24cp24ep24ap24gp24";
// sizeof counts the terminating NUL, which is not part of the tune, hence the 1 taken off here and
// in the Text below.
static_assert(sizeof tune - 1 == 164);

void TwoPassesOfAThemeFormTune(benchmark::State& state) {
    const Text music = {reinterpret_cast<const uint8_t*>(tune), sizeof tune - 1};
    double virtual_seconds = 0, real_seconds = 0;
    for (auto _ : state) {
        // A fresh machine for each iteration keeps now() and the speaker timeline from carrying
        // over. It is built before the clock is read, so real_seconds leaves its construction out.
        vpc::Machine machine;
        auto began = std::chrono::steady_clock::now();
        // The lambda is the program: it halts until the timer handler is gone, which it takes as
        // the end of the tune, and then returns, giving Outcome::returned.
        vpc::RunResult result = machine.run([&] {
            reserve_note_queue();
            start_music_player();
            play_music(music);
            play_music(music);
            while (machine.timer_handler_installed()) pc::cpu::halt();
        });
        real_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        // A run that ended otherwise played an unknown part of the tune, so no speed is reported
        // from it.
        if (result.outcome != vpc::Outcome::returned) {
            state.SkipWithError("the tune did not play to its end");
            return;
        }
        virtual_seconds += static_cast<double>(machine.now()) / vpc::clock_hz;
        benchmark::DoNotOptimize(machine.speaker_timeline().size());
    }
    state.counters["virtual_s_per_run"] = virtual_seconds / static_cast<double>(state.iterations());
    // A ratio of totals: 12.2 virtual seconds in 0.0061 real ones would give 2000.
    state.counters["times_real_time"] = virtual_seconds / real_seconds;
}
BENCHMARK(TwoPassesOfAThemeFormTune)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
