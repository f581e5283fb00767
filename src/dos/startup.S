// Entry of the .COM program. DOS jumps here with CS = DS = ES = SS = the PSP
// and SP near the top of the segment. DL07.COM comes here from the unpacker
// (unpacker.S), which has already told an older machine that it needs a
// 386; the test programs, not packed, run only in DOSBox.

    .code16
    .section .text.startup_entry, "ax"
    .globl _start
_start:
    cld

    // Keep only the block the program needs, so that the memory DOS lends
    // later comes right after it, within the segment. DOS 1 has no such
    // call and leaves the carry as it found it.
    mov $program_paragraphs, %bx
    mov $0x4a, %ah
    clc
    int $0x21
    jc refuse_memory

    xor %al, %al
    mov $bss_start, %di
    mov $bss_end, %cx
    sub %di, %cx
    rep stosb

    // The compiler addresses the stack through ESP and EBP: their upper
    // halves must be zero.
    mov $main_stack_top, %esp
    xor %ebp, %ebp

    mov %cs, interrupt_stack_segment
    call fetch_8x8_font

    calll dos_program_main
    mov $0x4c00, %ax
    int $0x21

refuse_memory:
    mov $memory_message, %dx
    mov $0x09, %ah
    int $0x21
    mov $0x4c00, %ax
    int $0x21
    int $0x20          // DOS 1 returns from the call above

// The adapter's own 8x8 font, as the BIOS hands it out: codes 0 to 127 and
// 128 to 255 come from two tables.
fetch_8x8_font:
    push %bp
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
    pop %bp
    ret

    .section .rodata.startup_messages, "a"
memory_message:
    .ascii "DL07 needs more free memory than DOS has.\r\n$"

    .section .data.startup, "aw"
    .globl font8x8_low, font8x8_high
    .balign 4
font8x8_low:
    .long 0
font8x8_high:
    .long 0

    .section .note.GNU-stack, "", @progbits
