// Keys of the window as a PC keyboard sends them: set-1 make codes (the
// break code is the make code | 0x80) and the character the BIOS would put
// in the keyboard buffer with a US layout.
#pragma once
#include <stdint.h>

#include <SDL_scancode.h>

namespace host::window {

struct PcKey {
    uint8_t scancode = 0;  // 0: the PC has no such key
    uint8_t ascii = 0;
};

struct KeyModifiers {
    bool shift = false, ctrl = false, alt = false, caps_lock = false;
};

// Grey cursor keys and their neighbours come out as their keypad twins: the
// machine takes one byte a key, so there is no 0xE0 prefix.
PcKey pc_key(SDL_Scancode scancode, KeyModifiers modifiers);

}  // namespace host::window
