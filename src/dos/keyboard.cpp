// The keyboard interrupt: the hook sees each scan code before the BIOS
// buffers the key.
#include "dos/give_back.h"
#include "dos/interrupt_stubs.h"
#include "dos/interrupt_vectors.h"
#include "dos/real_mode.h"
#include "pc/keyboard.h"

namespace {
constexpr uint8_t keyboard_vector = 0x09;
bool installed = false;
}  // namespace

namespace pc::keyboard {

void install_hook(Hook hook) {
    keyboard_hook = hook;
    if (installed) return;
    system_keyboard_vector = interrupt_vectors::get(keyboard_vector);
    interrupt_vectors::set(keyboard_vector,
                           interrupt_vectors::far_pointer(real_mode::code_segment(), keyboard_interrupt_stub));
    installed = true;
}

void restore_hook() {
    if (!installed) return;
    interrupt_vectors::set(keyboard_vector, system_keyboard_vector);
    installed = false;
}

}  // namespace pc::keyboard

void give_back::keyboard() { pc::keyboard::restore_hook(); }
