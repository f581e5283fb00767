// The assembly interrupt entries (interrupt_stubs.S) and what they read.
#pragma once
#include <stdint.h>

#include "pc/keyboard.h"
#include "pc/timer.h"

extern "C" {
// Entry points for the interrupt vector table; not callable from C++.
void timer_interrupt_stub();
void keyboard_interrupt_stub();

extern pc::timer::Handler timer_handler;
// 1: the next timer request is acknowledged without calling timer_handler.
extern uint8_t drop_next_tick;
extern pc::keyboard::Hook keyboard_hook;
// The system's own handlers, as far pointers (segment << 16 | offset).
extern uint32_t system_timer_vector;
extern uint32_t system_keyboard_vector;
}
