// One run of the intro on the virtual PC, from start to exit at full speed,
// kept the way the page plays it back: what the monitor shows from each
// retrace at which the picture changes, the speaker's timeline, the end.
// The run is deterministic, so a key pressed at virtual time T is played by
// running again with the key at T: everything before T comes out the same.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "host/picture/frame_render.h"
#include "pc/dos.h"
#include "vpc/machine.h"

namespace host::web {

struct KeyEvent {
    uint64_t clock;
    uint8_t scancode;  // set 1; | 0x80 for a release
    uint8_t ascii;
};

// The monitor's picture from `clock` on, until the next scene.
struct Scene {
    uint64_t clock;
    picture::ScreenSnapshot screen;  // its framebuffer kept apart, in `framebuffers`
    size_t framebuffer = 0;
};

struct RunRecording {
    std::vector<Scene> scenes;  // in clock order (the last two may share one); the first at clock 0
    std::vector<std::vector<uint8_t>> framebuffers;  // mode 13's pixels, each distinct one once
    std::vector<vpc::SpeakerChange> speaker;
    uint64_t end_clock = 0;
    // Empty when the program ran to its exit; otherwise why it did not.
    std::string failure;

    // The scene the monitor shows at `clock`: of two at one clock, the later.
    size_t scene_at(uint64_t clock) const;
    // The whole display state of a scene, as take_snapshot gives it.
    picture::ScreenSnapshot screen_of(size_t scene) const;
};

// Runs the intro with the DOS clock reading `time` at start and `keys` (in
// clock order) typed on the keyboard.
RunRecording record_run(const pc::dos::TimeOfDay& time, const std::vector<KeyEvent>& keys);

}  // namespace host::web
