// HOOKED.COM: takes over what the music player and the keyboard hook take
// over (the timer interrupt at a fast rate, the speaker, the keyboard
// interrupt) and exits through DOS without giving any of it back. The PC
// layer's exit must, or DOS frees memory that vectors still point into.
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/speaker.h"
#include "pc/timer.h"

namespace {
volatile uint16_t ticks_seen = 0;

bool count_tick() {
    ticks_seen = ticks_seen + 1;
    return (ticks_seen & 31) == 0;
}

void ignore_key(uint8_t) {}
}  // namespace

extern "C" [[noreturn]] void dos_program_main() {
    pc::timer::install_handler(count_tick);
    pc::timer::set_channel0_divisor(2048);
    pc::speaker::set_divisor(1140);
    pc::speaker::set_gate(true);
    pc::keyboard::install_hook(ignore_key);
    // Long enough for the fast ticks to be running for certain.
    while (ticks_seen < 64) pc::cpu::halt();
    pc::dos::exit(0);
}
