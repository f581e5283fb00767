/*
 * Redraws one stderr line in place. show() skips a draw that would add nothing or come too soon,
 * clear() wipes the line, also from the destructor, and undo_now() wipes it by a raw write.
 */
#include "host/capture/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace host::capture {

namespace {
constexpr int bar_cells = 30;
constexpr auto redraw_interval = std::chrono::milliseconds(50);
}  // namespace

ProgressBar::ProgressBar(bool shown) : shown_(shown) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::show(double done, double total, const char* what) {
    if (!shown_ || total <= 0) return;
    double fraction = std::clamp(done / total, 0.0, 1.0);
    int permille = static_cast<int>(fraction * 1000);
    auto now = std::chrono::steady_clock::now();
    // The full bar is exempt from the interval, or the final state could go undrawn. 1 of 8 gives
    // 125 permille: 12% and 3 cells filled.
    if (permille == last_permille_ || (drawn_ && permille < 1000 && now - last_draw_ < redraw_interval)) return;
    last_permille_ = permille;
    last_draw_ = now;
    int filled = static_cast<int>(fraction * bar_cells);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(bar_cells, '.');
    std::fprintf(stderr, "\r\033[Kdl07-capture: [%s] %3d%%  %s %.1f of %.1f s", bar.c_str(), permille / 10, what, done,
                 total);
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::undo_now() noexcept {
    // Straight to the descriptor: stdio may want memory for its buffer.
    if (drawn_ && ::write(STDERR_FILENO, "\r\033[K", 4) == 4) drawn_ = false;
}

void ProgressBar::clear() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn_ = false;
    // -1 matches no permille, so the next show() draws even an unchanged value.
    last_permille_ = -1;
}

}  // namespace host::capture
