// Keyboard interrupt (IRQ 1).
#pragma once
#include <stdint.h>

namespace pc::keyboard {

// Runs at interrupt time with the scan code the controller holds, before the
// system's own handler (which still buffers the key).
using Hook = void (*)(uint8_t scancode);

void install_hook(Hook hook) asm("pc_keyboard_install_hook");
void restore_hook() asm("pc_keyboard_restore_hook");

}  // namespace pc::keyboard
