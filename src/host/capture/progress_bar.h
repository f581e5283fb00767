// A one-line progress bar on stderr, drawn only when stderr is a terminal, so
// a capture run from a script prints nothing but its errors.
#pragma once
#include <chrono>
#include <string>

#include "host/capture/out_of_memory.h"

namespace host::capture {

class ProgressBar : private UndoOnOutOfMemory {
public:
    explicit ProgressBar(bool shown);
    ~ProgressBar();
    // `done` of `total`, with a short word on what is being done.
    void show(double done, double total, const char* what);
    // Clears the bar, so the next line starts clean.
    void clear();
    bool shown() const { return shown_; }

private:
    void undo_now() noexcept override;
    bool shown_;
    bool drawn_ = false;
    int last_permille_ = -1;
    std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace host::capture
