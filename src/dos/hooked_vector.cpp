/*
 * Switches an interrupt vector to a stub and back.
 */
#include "dos/hooked_vector.h"

#include "dos/interrupt_vectors.h"
#include "dos/real_mode.h"

void hook(HookedVector& vector, void (*stub)()) {
    if (vector.hooked) return;
    // Saved before the vector changes, since the stub may need it at the very next interrupt.
    vector.system_handler = interrupt_vectors::get(vector.number);
    interrupt_vectors::set(vector.number, interrupt_vectors::far_pointer(real_mode::code_segment(), stub));
    vector.hooked = true;
}

void unhook(HookedVector& vector) {
    if (!vector.hooked) return;
    interrupt_vectors::set(vector.number, vector.system_handler);
    vector.hooked = false;
}
