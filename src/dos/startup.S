// Entry of the .COM program. DOS jumps here with CS = DS = ES = SS = the PSP
// and SP near the top of the segment. DL07.COM comes here from the unpacker
// (unpacker.S), which has already told an older machine that it needs a
// 386 and a machine short of memory that it needs a whole segment; the test
// programs, not packed, run only in DOSBox.

    .code16
    .section .text.startup_entry, "ax"
    .globl _start
_start:
    cld

    // Keep only the block the program needs, so that the memory DOS lends
    // later comes right after it, within the segment. Its answer is not
    // looked at: where the block could not shrink (DOS 1 has no such
    // call), the memory DOS lends lies out of the program's reach, and
    // pc::dos::allocate refuses it, so the program reports that it is out
    // of memory and ends as it began.
    mov $program_paragraphs, %bx
    mov $0x4a, %ah
    int $0x21

    // The compiler addresses the stack through ESP: its upper half must be
    // zero. (The compiled code writes EBP before it reads it.)
    mov $main_stack_top, %esp

    // The adapter's own 8x8 font, as the BIOS hands it out: codes 0 to 127
    // and 128 to 255 come from two tables.
    mov $0x1130, %ax
    mov $0x0300, %bx
    int $0x10
    mov %bp, font8x8_low
    mov %es, font8x8_low + 2
    mov $0x1130, %ax
    mov $0x0400, %bx
    int $0x10
    mov %bp, font8x8_high
    mov %es, font8x8_high + 2
    push %ds
    pop %es

    calll dos_program_main

    .section .bss.startup, "aw", @nobits
    .globl font8x8_low, font8x8_high
    .balign 4
font8x8_low:
    .long 0
font8x8_high:
    .long 0

    .section .note.GNU-stack, "", @progbits
