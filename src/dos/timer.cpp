// Channel 0 of the interval timer and the timer interrupt.
#include "dos/give_back.h"
#include "dos/hooked_vector.h"
#include "dos/interrupt_stubs.h"
#include "dos/interval_timer.h"
#include "dos/real_mode.h"
#include "pc/speaker.h"
#include "pc/timer.h"

namespace {
HookedVector timer_vector{0x08, system_timer_vector, false};
}  // namespace

namespace pc::timer {

// Loading channel 0 drives its output high at once: when the old square
// wave stood in its low half, that edge raises a request of its own, which
// belongs to no period of the new rate. Found waiting in the interrupt
// controller after the load, it is acknowledged without a tick being
// counted, so that the first period at the new rate is a whole one, as on
// an 8254 whose output happened to be high, whatever the old wave's phase.
void set_channel0_divisor(uint16_t divisor) {
    interval_timer::load_square_wave(0, divisor);
    real_mode::out8(0x20, 0x0A);  // the controller's next read: its request register
    drop_next_tick = real_mode::in8(0x20) & 0x01;
}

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
