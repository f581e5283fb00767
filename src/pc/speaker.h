// PC speaker: timer channel 2 as the tone generator, port 61h as the gate.
#pragma once
#include <stdint.h>

namespace pc::speaker {

// Channel 2 square wave of 1193182 / divisor Hz (0 stands for 65536).
void set_divisor(uint16_t divisor) asm("pc_speaker_set_divisor");
// Opens or closes the channel 2 gate and the speaker data line together.
void set_gate(bool on) asm("pc_speaker_set_gate");

}  // namespace pc::speaker
