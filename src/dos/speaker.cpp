// The PC speaker: channel 2 of the interval timer, gated through port 61h.
#include "dos/interval_timer.h"
#include "dos/real_mode.h"
#include "pc/speaker.h"

using namespace real_mode;

namespace pc::speaker {

void set_divisor(uint16_t divisor) { interval_timer::load_square_wave(2, divisor); }

void set_gate(bool on) {
    // Bit 0 gates channel 2, bit 1 connects its output to the speaker; the
    // other bits belong to the system and stay as they are.
    uint8_t port_b = in8(0x61);
    out8(0x61, on ? static_cast<uint8_t>(port_b | 0x03) : static_cast<uint8_t>(port_b & 0xFC));
}

}  // namespace pc::speaker
