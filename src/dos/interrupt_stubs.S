// Timer (int 08h) and keyboard (int 09h) interrupt entries.
//
// An interrupt arrives with only CS known: the stack and the data segments
// are whatever the interrupted code (the program, DOS or the BIOS) had. The
// stubs move to a private stack, save every 32-bit register and segment
// register, set DS = ES = SS = CS as the compiled code expects, and call the
// C++ handler with a 32-bit near call. The program uses no coprocessor (its
// floating point runs in integer registers), so there is no coprocessor
// state to save. Both stubs run with interrupts
// disabled until they are back on the interrupted stack, so the one private
// stack is never entered twice. The system's own handler is called from the
// interrupted stack, exactly as if the interrupt had gone to it directly.

    .code16
    .section .text.interrupt_stubs, "ax"

    .macro enter_private_stack
    mov %ss, %cs:interrupted_stack + 4
    mov %esp, %cs:interrupted_stack
    lss %cs:interrupt_stack, %esp
    pushal
    push %ds
    push %es
    push %fs
    push %gs
    mov %ss, %ax
    mov %ax, %ds
    mov %ax, %es
    cld
    .endm

    .macro leave_private_stack
    pop %gs
    pop %fs
    pop %es
    pop %ds
    popal
    lss %cs:interrupted_stack, %esp
    .endm

    .globl timer_interrupt_stub
timer_interrupt_stub:
    enter_private_stack
    // A request that reloading channel 0 left waiting (timer.cpp) is only
    // acknowledged: AL 0, as from a handler that is done with it.
    xor %ax, %ax
    shrb drop_next_tick
    jc 3f
    calll *timer_handler
3:  mov %al, pass_tick_to_system
    test %al, %al
    jnz 1f
    mov $0x20, %al      // nobody else will acknowledge this one
    out %al, $0x20
1:  leave_private_stack
    cmpb $0, %cs:pass_tick_to_system
    je 2f
    pushf
    lcall *%cs:system_timer_vector
2:  iret

    .globl keyboard_interrupt_stub
keyboard_interrupt_stub:
    enter_private_stack
    // Reading the port leaves the code in the controller for the BIOS.
    in $0x60, %al
    movzbl %al, %eax
    push %eax
    calll *keyboard_hook
    add $4, %esp
    leave_private_stack
    pushf
    lcall *%cs:system_keyboard_vector
    iret

    .section .data.interrupt_stubs, "aw"
    .balign 4
    .globl timer_handler, keyboard_hook, system_timer_vector, system_keyboard_vector
    .globl interrupt_stack_segment
timer_handler:
    .long 0
keyboard_hook:
    .long 0
system_timer_vector:
    .long 0
system_keyboard_vector:
    .long 0
interrupt_stack:
    .long interrupt_stack_top
interrupt_stack_segment:
    .word 0
interrupted_stack:
    .long 0
    .word 0
pass_tick_to_system:
    .byte 0
    .globl drop_next_tick
drop_next_tick:
    .byte 0

    .section .note.GNU-stack, "", @progbits
