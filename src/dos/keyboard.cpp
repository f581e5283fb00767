// The keyboard interrupt: the hook sees each scan code before the BIOS
// buffers the key.
#include "dos/give_back.h"
#include "dos/hooked_vector.h"
#include "dos/interrupt_stubs.h"
#include "pc/keyboard.h"

namespace {
HookedVector keyboard_vector{0x09, system_keyboard_vector, false};
}  // namespace

namespace pc::keyboard {

void install_hook(Hook hook) {
    keyboard_hook = hook;
    ::hook(keyboard_vector, keyboard_interrupt_stub);
}

void restore_hook() { unhook(keyboard_vector); }

}  // namespace pc::keyboard

void give_back::keyboard() { pc::keyboard::restore_hook(); }
