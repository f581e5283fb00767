/*
 * Decides from a change count and two blink phases whether another look is worthwhile; looked()
 * records the state that may_change() compares against.
 */
#include "host/picture/screen_watch.h"

#include <algorithm>

#include "host/picture/frame_render.h"
#include "pc/video.h"

namespace host::picture {

bool ScreenWatch::may_change(const vpc::Machine& machine, uint64_t frame) const {
    if (!looked_any_ || machine.display_changes() != seen_changes_) return true;
    if (blinking_ == Blinking::not_drawn || !machine.is_text_mode()) return false;
    bool cursor_shown = (machine.cursor_shape() & pc::video::cursor_hidden) == 0;
    if (cursor_shown && cursor_phase_on(frame) != cursor_phase_on(looked_frame_)) return true;
    // The flag from the last look still holds here, since a different change count has already
    // returned true.
    return blinking_cells_ && blink_phase_on(frame) != blink_phase_on(looked_frame_);
}

void ScreenWatch::looked(const vpc::Machine& machine) {
    looked_any_ = true;
    seen_changes_ = machine.display_changes();
    looked_frame_ = machine.retraces();
    if (blinking_ == Blinking::not_drawn || !machine.is_text_mode()) {
        blinking_cells_ = false;
        return;
    }
    const auto& cells = machine.text_memory();
    // Just the first columns x rows cells are scanned, 2000 for 80 x 25; bit 15 of a cell is its
    // blink bit.
    size_t shown = static_cast<size_t>(machine.columns()) * machine.rows();
    blinking_cells_ = std::any_of(cells.begin(), cells.begin() + static_cast<long>(shown),
                                  [](uint16_t cell) { return (cell & 0x8000) != 0; });
}

}  // namespace host::picture
