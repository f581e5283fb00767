// Channel 0 of the interval timer and the timer interrupt.
#include "dos/give_back.h"
#include "dos/hooked_vector.h"
#include "dos/interrupt_stubs.h"
#include "dos/interval_timer.h"
#include "pc/speaker.h"
#include "pc/timer.h"

namespace {
HookedVector timer_vector{0x08, system_timer_vector, false};
}  // namespace

namespace pc::timer {

void set_channel0_divisor(uint16_t divisor) { interval_timer::load_square_wave(0, divisor); }

void install_handler(Handler handler) {
    timer_handler = handler;
    hook(timer_vector, timer_interrupt_stub);
}

void restore_handler() { unhook(timer_vector); }

}  // namespace pc::timer

void give_back::timer() {
    if (!timer_vector.hooked) return;
    pc::speaker::set_gate(false);
    pc::timer::set_channel0_divisor(0);
    pc::timer::restore_handler();
}
