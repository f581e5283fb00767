// The keyboard interrupt: the hook sees each scan code before the BIOS
// buffers the key. Written for real mode under the C++ callers' 32-bit
// calls (see dos_services.S); the vector is taken and given back in the
// vector table itself, as the timer's is (timer.S). The two pairs of
// routines are written out alike rather than shared: the packer stores the
// second copy in a few bytes, less than one routine's vector and variables
// passed in would cost.

    .code16

// void pc::keyboard::install_hook(Hook hook): takes the vector once; later
// calls only change the hook.
    .section .text.keyboard_install_hook, "ax"
    .globl pc_keyboard_install_hook
    .type pc_keyboard_install_hook, @function
pc_keyboard_install_hook:
    mov %eax, keyboard_hook
    cmpb $0, keyboard_taken
    jne 1f
    push $0
    pop %fs
    mov %fs:0x09 * 4, %eax
    mov %eax, system_keyboard_vector
    push %cs
    push $keyboard_interrupt_stub
    pop %eax
    mov %eax, %fs:0x09 * 4
    incb keyboard_taken
1:  retl
    .size pc_keyboard_install_hook, . - pc_keyboard_install_hook

// void pc::keyboard::restore_hook(), also give_back_keyboard for
// pc::dos::exit: gives the system its handler back, if the vector is taken.
    .section .text.keyboard_restore_hook, "ax"
    .globl pc_keyboard_restore_hook, give_back_keyboard
    .type pc_keyboard_restore_hook, @function
give_back_keyboard:
pc_keyboard_restore_hook:
    shrb keyboard_taken // the carry: whether it was
    jnc 1f
    push $0
    pop %fs
    mov system_keyboard_vector, %eax
    mov %eax, %fs:0x09 * 4
1:  retl
    .size pc_keyboard_restore_hook, . - pc_keyboard_restore_hook

    .section .bss.keyboard, "aw", @nobits
keyboard_taken:
    .byte 0

    .section .note.GNU-stack, "", @progbits
