// Channel 0 of the interval timer and the timer interrupt, written for real
// mode under the C++ callers' 32-bit calls (see dos_services.S).
//
// The vector is read and written in the vector table itself rather than
// through DOS (functions 35h and 25h): the music player gives the timer
// back from inside its own interrupt when the tune runs out, and that
// interrupt may have stopped DOS in the middle of a call, where DOS must not
// be entered again. The new far pointer goes in with one 32-bit store, one
// instruction, between whose halves no interrupt can come. The system's own
// handler stays in system_timer_vector, where the stub chains to it.

    .code16

// void pc::timer::set_channel0_divisor(uint16_t divisor): square wave
// (mode 3), 0 standing for 65536.
//
// Loading channel 0 drives its output high at once: when the old square
// wave stood in its low half, that edge raises a request of its own, which
// belongs to no period of the new rate. Found waiting in the interrupt
// controller after the load, it is acknowledged without a tick being
// counted (drop_next_tick, interrupt_stubs.S), so that the first period at
// the new rate is a whole one, as on an 8254 whose output happened to be
// high, whatever the old wave's phase.
    .section .text.timer_set_channel0_divisor, "ax"
    .globl pc_timer_set_channel0_divisor
    .type pc_timer_set_channel0_divisor, @function
pc_timer_set_channel0_divisor:
    xchg %ax, %cx
    pushf
    cli                 // the two bytes must follow each other
    mov $0x36, %al      // channel 0, low byte then high byte, mode 3, binary
    out %al, $0x43
    xchg %ax, %cx
    out %al, $0x40
    mov %ah, %al
    out %al, $0x40
    popf
    mov $0x0a, %al      // the controller's next read: its request register
    out %al, $0x20
    in $0x20, %al
    and $0x01, %al
    mov %al, drop_next_tick
    retl
    .size pc_timer_set_channel0_divisor, . - pc_timer_set_channel0_divisor

// void pc::timer::install_handler(Handler handler): takes the vector once;
// later calls only change the handler.
    .section .text.timer_install_handler, "ax"
    .globl pc_timer_install_handler
    .type pc_timer_install_handler, @function
pc_timer_install_handler:
    mov %eax, timer_handler
    cmpb $0, timer_taken
    jne 1f
    push $0
    pop %fs
    mov %fs:0x08 * 4, %eax
    mov %eax, system_timer_vector
    push %cs
    push $timer_interrupt_stub
    pop %eax
    mov %eax, %fs:0x08 * 4
    incb timer_taken
1:  retl
    .size pc_timer_install_handler, . - pc_timer_install_handler

// give_back_timer, for pc::dos::exit: the timer at its normal rate,
// the speaker silent, the system's handler back, if the vector is taken;
// then on into restore_handler.
    .section .text.timer_give_back, "ax"
    .globl give_back_timer
    .type give_back_timer, @function
give_back_timer:
    cmpb $0, timer_taken
    je 1f
    xor %ax, %ax
    calll pc_speaker_set_gate
    xor %ax, %ax
    calll pc_timer_set_channel0_divisor
    .size give_back_timer, . - give_back_timer

// void pc::timer::restore_handler(): gives the system its handler back, if
// the vector is taken.
    .globl pc_timer_restore_handler
    .type pc_timer_restore_handler, @function
pc_timer_restore_handler:
    shrb timer_taken    // the carry: whether it was
    jnc 1f
    push $0
    pop %fs
    mov system_timer_vector, %eax
    mov %eax, %fs:0x08 * 4
1:  retl
    .size pc_timer_restore_handler, . - pc_timer_restore_handler

    .section .bss.timer, "aw", @nobits
timer_taken:
    .byte 0

    .section .note.GNU-stack, "", @progbits
