// Programmable interval timer, channel 0, and the timer interrupt (IRQ 0).
#pragma once
#include <stdint.h>

namespace pc::timer {

// Runs at interrupt time, once per channel-0 expiry. Returns true to pass the
// interrupt on to the system's own tick handler (which keeps the time of day
// and acknowledges it); false when the handler is done with it.
using Handler = bool (*)();

// Channel 0 reload value; 0 stands for 65536, the system's normal rate.
void set_channel0_divisor(uint16_t divisor) asm("pc_timer_set_channel0_divisor");
// Takes over the timer interrupt; `restore_handler` gives the system its own back.
void install_handler(Handler handler) asm("pc_timer_install_handler");
void restore_handler() asm("pc_timer_restore_handler");

// The system clock: ticks counted by the system's own handler (18.2 per second
// at the normal rate).
uint32_t system_ticks() asm("pc_timer_system_ticks");

}  // namespace pc::timer
