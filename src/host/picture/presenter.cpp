/*
 * Screens pass from the machine through a change test, a snapshot and a comparison into a queue,
 * from which show_next updates the RGB picture.
 */
#include "host/picture/presenter.h"

#include <optional>
#include <utility>

namespace host::picture {

bool Presenter::take(const vpc::Machine& machine) {
    if (!watch_.may_change(machine, machine.retraces())) return false;
    ScreenSnapshot screen = take_snapshot(machine);
    // Recorded before the comparison, so that an identical picture also moves the baseline
    // forward.
    watch_.looked(machine);
    if (taken_any_ && same_picture(taken_, screen)) return false;
    taken_ = screen;
    taken_any_ = true;
    held_.hold(machine.now(), std::move(screen));
    return true;
}

bool Presenter::show_next(uint64_t wall, uint64_t delay, std::vector<PixelRect>& changed) {
    std::optional<ScreenSnapshot> due = held_.take_due(wall, delay);
    if (!due) return false;
    shown_.show(std::move(*due), changed);
    return true;
}

}  // namespace host::picture
