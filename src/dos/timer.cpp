// Channel 0 of the interval timer and the timer interrupt.
#include "dos/give_back.h"
#include "dos/interrupt_stubs.h"
#include "dos/interrupt_vectors.h"
#include "dos/interval_timer.h"
#include "dos/real_mode.h"
#include "pc/speaker.h"
#include "pc/timer.h"

using namespace real_mode;

namespace {
constexpr uint8_t timer_vector = 0x08;
bool installed = false;
}  // namespace

namespace pc::timer {

void set_channel0_divisor(uint16_t divisor) { interval_timer::load_square_wave(0, divisor); }

void install_handler(Handler handler) {
    timer_handler = handler;
    if (installed) return;
    system_timer_vector = interrupt_vectors::get(timer_vector);
    interrupt_vectors::set(timer_vector, interrupt_vectors::far_pointer(code_segment(), timer_interrupt_stub));
    installed = true;
}

void restore_handler() {
    if (!installed) return;
    interrupt_vectors::set(timer_vector, system_timer_vector);
    installed = false;
}

}  // namespace pc::timer

void give_back::timer() {
    if (!installed) return;
    pc::speaker::set_gate(false);
    pc::timer::set_channel0_divisor(0);
    pc::timer::restore_handler();
}
