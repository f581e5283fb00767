// Timer (int 08h) and keyboard (int 09h) interrupt entries.
//
// An interrupt arrives with only CS known: the stack and the data segments
// are whatever the interrupted code (the program, DOS or the BIOS) had. The
// stubs move to a private stack, save the 32-bit registers and the segment
// registers the compiled code may change (it uses FS to reach memory outside
// its segment and never touches GS), set DS = ES = SS = CS as the compiled
// code expects, and call the C++ handler with a 32-bit near call. The
// program uses no coprocessor (its floating point runs in integer
// registers), so there is no coprocessor state to save. Both stubs run with
// interrupts disabled until they are back on the interrupted stack, so the
// one private stack is never entered twice. The system's own handler is
// entered from the interrupted stack with a far jump, so that it finds the
// interrupt's own return frame, exactly as if the interrupt had gone to it.
// Neither the moves nor the pops change the flags, which carry the timer
// handler's answer past them.

    .code16
    .section .text.interrupt_stubs, "ax"

    .macro enter_private_stack
    mov %ss, %cs:interrupted_stack + 4
    mov %esp, %cs:interrupted_stack
    push %cs
    pop %ss
    mov $interrupt_stack_top, %esp
    pushal
    push %ds
    push %es
    push %fs
    push %ss
    pop %ds
    push %ss
    pop %es
    cld
    .endm

    .macro leave_private_stack
    pop %fs
    pop %es
    pop %ds
    popal
    lss %cs:interrupted_stack, %esp
    .endm

    .globl timer_interrupt_stub
timer_interrupt_stub:
    enter_private_stack
    // A request that reloading channel 0 left waiting (timer.S) is only
    // acknowledged: AL 0, as from a handler that is done with it.
    xor %ax, %ax
    shrb drop_next_tick
    jc 1f
    calll *timer_handler
1:  test %al, %al
    jnz 2f
    mov $0x20, %al      // nobody else will acknowledge this one
    out %al, $0x20
2:  leave_private_stack
    jz 3f
    ljmp *%cs:system_timer_vector
3:  iret

    .globl keyboard_interrupt_stub
keyboard_interrupt_stub:
    enter_private_stack
    // Reading the port leaves the code in the controller for the BIOS.
    in $0x60, %al
    calll *keyboard_hook
    leave_private_stack
    ljmp *%cs:system_keyboard_vector

    .section .data.interrupt_stubs, "aw"
    .balign 4
    .globl timer_handler, keyboard_hook, system_timer_vector, system_keyboard_vector
timer_handler:
    .long 0
keyboard_hook:
    .long 0
system_timer_vector:
    .long 0
system_keyboard_vector:
    .long 0
interrupted_stack:
    .long 0
    .word 0
    .globl drop_next_tick
drop_next_tick:
    .byte 0

    .section .note.GNU-stack, "", @progbits
