// The 8253/8254 interval timer: both the system tick (channel 0) and the
// speaker tone (channel 2) are square waves loaded the same way.
#pragma once
#include <stdint.h>

#include "dos/real_mode.h"

namespace interval_timer {

// Square wave (mode 3) of 1193182 / divisor Hz on `channel`; 0 stands for 65536.
inline void load_square_wave(uint8_t channel, uint16_t divisor) {
    real_mode::InterruptsOff guard;  // the two bytes must follow each other
    // Select the channel, low byte then high byte, mode 3, binary.
    real_mode::out8(0x43, static_cast<uint8_t>(channel << 6 | 0x36));
    real_mode::out8(static_cast<uint16_t>(0x40 + channel), static_cast<uint8_t>(divisor));
    real_mode::out8(static_cast<uint16_t>(0x40 + channel), static_cast<uint8_t>(divisor >> 8));
}

}  // namespace interval_timer
