// The PC speaker: channel 2 of the interval timer, gated through port 61h.
// Written for real mode under the C++ callers' 32-bit calls (see
// dos_services.S).

    .code16

// void pc::speaker::set_divisor(uint16_t divisor): square wave (mode 3) of
// 1193182 / divisor Hz, 0 standing for 65536. Written out like channel 0's
// load (timer.S) rather than shared with it: the copy packs to a few bytes.
    .section .text.speaker_set_divisor, "ax"
    .globl pc_speaker_set_divisor
    .type pc_speaker_set_divisor, @function
pc_speaker_set_divisor:
    xchg %ax, %cx
    pushf
    cli                 // the two bytes must follow each other
    mov $0xb6, %al      // channel 2, low byte then high byte, mode 3, binary
    out %al, $0x43
    xchg %ax, %cx
    out %al, $0x42
    mov %ah, %al
    out %al, $0x42
    popf
    retl
    .size pc_speaker_set_divisor, . - pc_speaker_set_divisor

// void pc::speaker::set_gate(bool on): bit 0 gates channel 2, bit 1
// connects its output to the speaker; the other bits belong to the system
// and stay as they are.
    .section .text.speaker_set_gate, "ax"
    .globl pc_speaker_set_gate
    .type pc_speaker_set_gate, @function
pc_speaker_set_gate:
    mov %al, %ah
    in $0x61, %al
    and $0xfc, %al
    test %ah, %ah
    jz 1f
    or $0x03, %al
1:  out %al, $0x61
    retl
    .size pc_speaker_set_gate, . - pc_speaker_set_gate

    .section .note.GNU-stack, "", @progbits
