// The DOS functions the program uses, through int 21h, written for real
// mode: the C++ callers' 32-bit calls (-mregparm=3: arguments in EAX, EDX,
// ECX; 32-bit return addresses) land here, and each routine keeps EBX, ESI,
// EDI, EBP and the segment registers as the compiled code expects. Only the
// low halves of the kept registers are ever changed, so saving those
// suffices; DOS leaves the upper halves alone.

    .code16

// Version pc::dos::version(): AL major, AH minor (0 on DOS 1).
    .section .text.dos_version, "ax"
    .globl pc_dos_version
    .type pc_dos_version, @function
pc_dos_version:
    push %bx            // BH: the maker, BL:CX a serial number
    mov $0x30, %ah
    int $0x21
    pop %bx
    retl

// uint16_t pc::dos::device_info(uint16_t handle): 0 when the call fails.
    .size pc_dos_version, . - pc_dos_version
    .section .text.dos_device_info, "ax"
    .globl pc_dos_device_info
    .type pc_dos_device_info, @function
pc_dos_device_info:
    push %bx
    xchg %ax, %bx
    mov $0x4400, %ax
    int $0x21
    pop %bx
    xchg %ax, %dx
    jnc 1f
    xor %ax, %ax
1:  retl

// bool pc::dos::break_checking()
    .size pc_dos_device_info, . - pc_dos_device_info
    .section .text.dos_break_checking, "ax"
    .globl pc_dos_break_checking
    .type pc_dos_break_checking, @function
pc_dos_break_checking:
    mov $0x3300, %ax
    int $0x21
    xchg %ax, %dx       // DL: 0 off, 1 on
    retl

// void pc::dos::set_break_checking(bool on)
    .size pc_dos_break_checking, . - pc_dos_break_checking
    .section .text.dos_set_break_checking, "ax"
    .globl pc_dos_set_break_checking
    .type pc_dos_set_break_checking, @function
pc_dos_set_break_checking:
    mov %al, %dl
    mov $0x3301, %ax
    int $0x21
    retl

// void pc::dos::direct_console_output(uint8_t character): function 06h.
// Code FFh would ask it for input instead; the program's texts hold none
// below 20h and its reports none above 7Eh.
    .size pc_dos_set_break_checking, . - pc_dos_set_break_checking
    .section .text.dos_direct_console_output, "ax"
    .globl pc_dos_direct_console_output
    .type pc_dos_direct_console_output, @function
pc_dos_direct_console_output:
    mov %al, %dl
    mov $0x06, %ah
    int $0x21
    retl

// void pc::dos::write_stdout(const uint8_t* bytes, uint16_t length): handle 1.
    .size pc_dos_direct_console_output, . - pc_dos_direct_console_output
    .section .text.dos_write_stdout, "ax"
    .globl pc_dos_write_stdout
    .type pc_dos_write_stdout, @function
pc_dos_write_stdout:
    push %bx
    mov %dx, %cx
    xchg %ax, %dx
    mov $0x40, %ah
    mov $1, %bx
    int $0x21
    pop %bx
    retl

// void pc::dos::flush_keyboard_and_wait_key(): function 0Ch with 07h.
    .size pc_dos_write_stdout, . - pc_dos_write_stdout
    .section .text.dos_flush_keyboard_and_wait_key, "ax"
    .globl pc_dos_flush_keyboard_and_wait_key
    .type pc_dos_flush_keyboard_and_wait_key, @function
pc_dos_flush_keyboard_and_wait_key:
    mov $0x0c07, %ax
    int $0x21
    retl

// [[noreturn]] void pc::dos::exit(uint8_t code): whatever the PC layer still
// holds is given back first (timer.S, keyboard.S), whatever path the program
// took: no vector of the program's may stay in the table once DOS frees its
// memory.
    .size pc_dos_flush_keyboard_and_wait_key, . - pc_dos_flush_keyboard_and_wait_key
    .section .text.dos_exit, "ax"
    .globl pc_dos_exit
    .type pc_dos_exit, @function
pc_dos_exit:
    xchg %ax, %di       // nothing is returned to, so nothing needs keeping
    calll give_back_timer
    calll give_back_keyboard
    mov $0x30, %ah
    int $0x21
    test %al, %al
    jnz 1f
    // DOS 1 knows no exit code; int 20h needs CS at the PSP, as in every .COM.
    int $0x20
1:  xchg %ax, %di
    mov $0x4c, %ah
    int $0x21

// void* pc::dos::allocate(uint16_t bytes): memory from DOS (function 48h)
// that the program can reach with a near pointer, a block that starts above
// the program's segment and ends within its 64 KiB; null when DOS has too
// little. A hole below the program (a freed environment, say) can come
// first; it is kept while the next block is asked for, so that DOS does not
// hand it out again, and freed once the search is over. Four tries at most.
    .size pc_dos_exit, . - pc_dos_exit
    .section .text.dos_allocate, "ax"
    .globl pc_dos_allocate
    .type pc_dos_allocate, @function
pc_dos_allocate:
    push %bx
    push %si
    add $15, %ax        // paragraphs, the carry as their 17th bit
    rcr %ax
    shr $3, %ax
    xchg %ax, %si
    xor %cx, %cx        // blocks held out of reach, their segments on the stack
1:  mov %si, %bx
    mov $0x48, %ah
    int $0x21
    jc 3f
    mov %ax, %dx
    mov %ds, %bx
    sub %bx, %dx        // paragraphs from the program's segment to the block
    jbe 2f
    mov %dx, %bx
    add %si, %bx
    jc 2f
    cmp $0x1000, %bx
    ja 2f
    shl $4, %dx         // the block's offset in the program's segment
    jmp 4f
2:  push %ax
    inc %cx
    cmp $4, %cx
    jb 1b
3:  xor %dx, %dx
4:  jcxz 6f
5:  pop %es
    mov $0x49, %ah
    int $0x21
    loop 5b
    push %ds
    pop %es
6:  movzwl %dx, %eax
    pop %si
    pop %bx
    retl

    .size pc_dos_allocate, . - pc_dos_allocate
    .section .note.GNU-stack, "", @progbits
