// How fast the virtual PC runs the whole intro when nothing paces it: the
// start-up, the title, both passes of the tune, the credits and the end, as
// a multiple of real time. Run by hand or by scripts/bench, never by ctest.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/program_run.h"
#include "vpc/machine.h"

namespace {

void WholeRunOnTheVirtualPc(benchmark::State& state) {
    double virtual_seconds = 0, real_seconds = 0;
    for (auto _ : state) {
        vpc::Setup setup;
        setup.time_of_day = {0, 0, 0, 0};
        vpc::Machine machine(setup);
        auto began = std::chrono::steady_clock::now();
        vpc::RunResult result = machine.run([] { intro_main(); });
        real_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (result.outcome != vpc::Outcome::exited) {
            state.SkipWithError("the run did not exit to DOS");
            return;
        }
        virtual_seconds += static_cast<double>(machine.now()) / vpc::clock_hz;
        benchmark::DoNotOptimize(machine.speaker_timeline().size());
    }
    state.counters["virtual_s_per_run"] = virtual_seconds / static_cast<double>(state.iterations());
    state.counters["times_real_time"] = virtual_seconds / real_seconds;
}
BENCHMARK(WholeRunOnTheVirtualPc)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
