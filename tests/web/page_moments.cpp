// When the picture changes that scripts/bench times in the web page come in
// a run, as the page plays it back (its scenes), in seconds from the run's
// start: the title's first frame and the credits' first step of red. With
// the first note's (the tune starts at once, at 0), they set the heard sound
// against the picture shown.
//
//   dl07_page_moments      prints: title SECONDS red SECONDS
#include <cstdio>

#include "host/web/run_recording.h"

namespace {

constexpr int glow_entry = 250;

bool shows_text(const host::picture::ScreenSnapshot& screen) {
    if (!screen.text_mode) return false;
    for (uint16_t cell : screen.cells)
        if ((cell & 0xFF) != ' ' && (cell & 0xFF) != 0) return true;
    return false;
}

}  // namespace

int main() {
    host::web::RunRecording run = host::web::record_run(pc::dos::TimeOfDay{0, 0, 0, 0}, {});
    if (!run.failure.empty()) {
        std::fprintf(stderr, "the run failed: %s\n", run.failure.c_str());
        return 1;
    }
    double title = -1, red = -1;
    for (size_t i = 0; i < run.scenes.size(); ++i) {
        host::picture::ScreenSnapshot screen = run.screen_of(i);
        double at = static_cast<double>(run.scenes[i].clock) / vpc::clock_hz;
        if (title < 0 && shows_text(screen)) title = at;
        if (red < 0 && !screen.text_mode && screen.dac[glow_entry].red > 0) red = at;
    }
    if (title < 0 || red < 0) {
        std::fprintf(stderr, "the run has no %s\n", title < 0 ? "title" : "red step");
        return 1;
    }
    std::printf("title %.6f red %.6f\n", title, red);
    return 0;
}
