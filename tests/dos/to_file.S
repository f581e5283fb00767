// TOFILE.COM FILE PROGRAM [ARGUMENTS]: runs PROGRAM (its whole name, such
// as DL07.COM) with its standard output in FILE, made anew, as
// `PROGRAM ARGUMENTS > FILE` would, and exits with PROGRAM's exit code.
//
// Why the tests do not leave this to the shell: DOSBox-X 8.4.2 (the
// WebAssembly build) breaks down when a program ends while its standard
// output is a file it has written to and that has no date stamp yet.
// Ending the program closes the file; closing it, DOSBox-X asks its own
// DOS for the date and time, and when the build's asynchronous sleep falls
// inside that question, the emulator does not survive going back into the
// ending program ("null function or function signature mismatch" in
// DOS_CloseFile under DOS_Terminate). A file stamped (function 5701h)
// before the program starts is closed without the question. Files that a
// program closes itself, and those of the shell's ECHO, are safe.
//
// 8086 code, so that it runs on every processor the tests emulate.

    .code16
    .arch i8086
    .section .text.startup_entry, "ax"
    .globl _start
_start:
    cld
    mov $main_stack_top, %sp
    // Keep only this program's block: the rest is for PROGRAM.
    mov $program_paragraphs, %bx
    mov $0x4a, %ah
    int $0x21

    mov $0x81, %si
    call skip_blanks
    mov $file_name, %di
    call take_word
    call skip_blanks
    mov $program_name, %di
    call take_word
    mov $usage_message, %dx
    cmpb $0, file_name
    je refuse
    cmpb $0, program_name
    je refuse
    // What follows the program's name, blanks and all, is its command tail.
    mov $program_tail + 1, %di
    xor %cx, %cx
1:  cmp $0x100, %si
    jae 2f
    lodsb
    cmp $0x0d, %al
    je 2f
    stosb
    inc %cx
    jmp 1b
2:  mov $0x0d, %al
    stosb
    mov %cl, program_tail

    mov $0x3c, %ah
    xor %cx, %cx
    mov $file_name, %dx
    int $0x21
    mov $create_message, %dx
    jc refuse
    mov %ax, handle
    call stamp_file
    // Standard output becomes the file; the handle that made it goes.
    mov $0x46, %ah
    mov handle, %bx
    mov $1, %cx
    int $0x21
    mov $0x3e, %ah
    mov handle, %bx
    int $0x21

    mov %cs, program_tail_segment
    mov %cs, first_fcb_segment
    mov %cs, second_fcb_segment
    // DOS 2 keeps no register across EXEC, the stack pointer included.
    mov %sp, saved_stack
    mov $0x4b00, %ax
    mov $program_name, %dx
    mov $exec_parameters, %bx
    int $0x21
    mov %cs, %bx
    mov %bx, %ss
    mov %cs:saved_stack, %sp
    mov %bx, %ds
    mov %bx, %es
    mov $run_message, %dx
    jc refuse
    mov $0x4d, %ah
    int $0x21
    push %ax
    // Closed here, not at the exit, for the same reason as the stamp.
    mov $0x3e, %ah
    mov $1, %bx
    int $0x21
    pop %ax
    mov $0x4c, %ah
    int $0x21

// The date and time DOS gives now, as the file's stamp.
stamp_file:
    mov $0x2a, %ah
    int $0x21                       // CX year, DH month, DL day
    sub $1980, %cx
    mov %cx, %ax
    mov $9, %cl
    shl %cl, %ax
    mov %dh, %bl
    xor %bh, %bh
    mov $5, %cl
    shl %cl, %bx
    or %bx, %ax
    xor %dh, %dh
    or %dx, %ax
    push %ax
    mov $0x2c, %ah
    int $0x21                       // CH hour, CL minute, DH second
    mov %dh, %bl
    xor %bh, %bh
    shr $1, %bx
    mov %cl, %al
    xor %ah, %ah
    mov %ch, %dl
    xor %dh, %dh
    mov $5, %cl
    shl %cl, %ax
    or %ax, %bx
    mov $11, %cl
    shl %cl, %dx
    or %dx, %bx
    mov %bx, %cx
    pop %dx
    mov $0x5701, %ax
    mov handle, %bx
    int $0x21
    ret

skip_blanks:
    cmp $0x100, %si
    jae 1f
    cmpb $' ', (%si)
    jne 1f
    inc %si
    jmp skip_blanks
1:  ret

// A word of the command tail as a NUL-terminated name at DI.
take_word:
    mov $name_bytes - 1, %cx
1:  cmp $0x100, %si
    jae 2f
    mov (%si), %al
    cmp $' ', %al
    je 2f
    cmp $0x0d, %al
    je 2f
    stosb
    inc %si
    loop 1b
2:  movb $0, (%di)
    ret

// One line on the standard error (the console), exit code 1.
refuse:
    mov %dx, %si
    xor %cx, %cx
1:  cmpb $0, (%si)
    je 2f
    inc %si
    inc %cx
    jmp 1b
2:  mov $0x40, %ah
    mov $2, %bx
    int $0x21
    mov $0x4c01, %ax
    int $0x21

    .section .rodata.to_file, "a"
usage_message:
    .asciz "usage: TOFILE FILE PROGRAM [ARGUMENTS]\r\n"
create_message:
    .asciz "TOFILE cannot make the output file\r\n"
run_message:
    .asciz "TOFILE cannot run the program\r\n"
    // FCBs with no name in them.
empty_fcb:
    .byte 0
    .ascii "           "
    .byte 0, 0, 0, 0

    .set name_bytes, 80

    .section .data.to_file, "aw"
exec_parameters:
    .word 0                         // the environment: a copy of this one
    .word program_tail
program_tail_segment:
    .word 0
    .word empty_fcb
first_fcb_segment:
    .word 0
    .word empty_fcb
second_fcb_segment:
    .word 0

    .section .bss.to_file, "aw", @nobits
handle:
    .skip 2
saved_stack:
    .skip 2
file_name:
    .skip name_bytes
program_name:
    .skip name_bytes
program_tail:
    .skip 128

    .section .note.GNU-stack, "", @progbits
