// Entry of the .COM program. DOS jumps here with CS = DS = ES = SS = the PSP
// and SP near the top of the segment. Everything up to the processor check
// is plain 8086 code, so that an older machine is told why it cannot run
// the program instead of hanging on the first 32-bit instruction.

    .code16
    .section .text.startup_entry, "ax"
    .globl _start
_start:
    cld
    call check_386
    jc refuse_processor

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

refuse_processor:
    mov $processor_message, %dx
    jmp refuse
refuse_memory:
    mov $memory_message, %dx
refuse:
    mov $0x09, %ah
    int $0x21
    mov $0x4c00, %ax
    int $0x21
    int $0x20          // DOS 1 returns from the call above

// Carry set unless the processor is a 386 or later. Flag bits 12 to 15 are
// stuck at 1 on an 8086 or 80186 and stuck at 0 on a 286 in real mode; a
// 386 lets a program change bits 12 to 14. No coprocessor is needed: the
// program's floating point runs in integer registers (soft_float/).
check_386:
    pushf
    pop %bx
    mov %bx, %ax
    and $0x0fff, %ax
    push %ax
    popf
    pushf
    pop %ax
    and $0xf000, %ax
    cmp $0xf000, %ax
    je 1f
    mov %bx, %ax
    or $0x7000, %ax
    push %ax
    popf
    pushf
    pop %ax
    push %bx
    popf
    test $0x7000, %ax
    jz 1f
    clc
    ret
1:  stc
    ret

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
processor_message:
    .ascii "DL07 needs a 386 or later.\r\n$"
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
