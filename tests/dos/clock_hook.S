// The part of CLOCK.COM that stays resident: DOS's time of day (function
// 2Ch) answered with the reading CLOCK was given, at every call; every other
// call goes on to DOS. The tick count runs on, so whatever counts ticks
// (the credits' hold) is timed as before.

    .code16
    .section .text.clock_hook, "ax"
    .globl clock_hook
clock_hook:
    cmp $0x2c, %ah
    je 1f
    ljmp *%cs:dos_handler
1:  mov %cs:fixed_reading, %cx
    mov %cs:fixed_reading + 2, %dx
    iret

// Ends the program and keeps all of it in memory (function 31h), the hook
// and its data with it.
    .globl stay_resident
stay_resident:
    mov $program_paragraphs, %dx
    mov $0x3100, %ax
    int $0x21

    .section .data.clock_hook, "aw"
    .globl dos_handler, fixed_reading
    .balign 4
dos_handler:
    .long 0
// CH hours, CL minutes, DH seconds, DL hundredths, as function 2Ch gives them.
fixed_reading:
    .word 0, 0

    .section .note.GNU-stack, "", @progbits
