// The DOS functions the program uses, through int 21h, written for real
// mode: the C++ callers' 32-bit calls (-mregparm=3: arguments in EAX, EDX,
// ECX; 32-bit return addresses) land here, and each routine keeps EBX, ESI,
// EDI, EBP and the segment registers as the compiled code expects. Only the
// low halves of the kept registers are ever changed, so saving those
// suffices; DOS leaves the upper halves alone.

    .code16

// Version pc::dos::version(): AL major, AH minor (0 on DOS 1).
    .section .text.dos_version, "ax"
    .globl _ZN2pc3dos7versionEv
    .type _ZN2pc3dos7versionEv, @function
_ZN2pc3dos7versionEv:
    push %bx            // BH: the maker, BL:CX a serial number
    mov $0x30, %ah
    int $0x21
    pop %bx
    retl

// uint16_t pc::dos::device_info(uint16_t handle): 0 when the call fails.
    .size _ZN2pc3dos7versionEv, . - _ZN2pc3dos7versionEv
    .section .text.dos_device_info, "ax"
    .globl _ZN2pc3dos11device_infoEt
    .type _ZN2pc3dos11device_infoEt, @function
_ZN2pc3dos11device_infoEt:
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
    .size _ZN2pc3dos11device_infoEt, . - _ZN2pc3dos11device_infoEt
    .section .text.dos_break_checking, "ax"
    .globl _ZN2pc3dos14break_checkingEv
    .type _ZN2pc3dos14break_checkingEv, @function
_ZN2pc3dos14break_checkingEv:
    mov $0x3300, %ax
    int $0x21
    xchg %ax, %dx       // DL: 0 off, 1 on
    retl

// void pc::dos::set_break_checking(bool on)
    .size _ZN2pc3dos14break_checkingEv, . - _ZN2pc3dos14break_checkingEv
    .section .text.dos_set_break_checking, "ax"
    .globl _ZN2pc3dos18set_break_checkingEb
    .type _ZN2pc3dos18set_break_checkingEb, @function
_ZN2pc3dos18set_break_checkingEb:
    mov %al, %dl
    mov $0x3301, %ax
    int $0x21
    retl

// void pc::dos::direct_console_output(uint8_t character): function 06h.
// Code FFh would ask it for input instead; the program's texts hold none
// below 20h and its reports none above 7Eh.
    .size _ZN2pc3dos18set_break_checkingEb, . - _ZN2pc3dos18set_break_checkingEb
    .section .text.dos_direct_console_output, "ax"
    .globl _ZN2pc3dos21direct_console_outputEh
    .type _ZN2pc3dos21direct_console_outputEh, @function
_ZN2pc3dos21direct_console_outputEh:
    mov %al, %dl
    mov $0x06, %ah
    int $0x21
    retl

// void pc::dos::write_stdout(const uint8_t* bytes, uint16_t length): handle 1.
    .size _ZN2pc3dos21direct_console_outputEh, . - _ZN2pc3dos21direct_console_outputEh
    .section .text.dos_write_stdout, "ax"
    .globl _ZN2pc3dos12write_stdoutEPKht
    .type _ZN2pc3dos12write_stdoutEPKht, @function
_ZN2pc3dos12write_stdoutEPKht:
    push %bx
    mov %dx, %cx
    xchg %ax, %dx
    mov $0x40, %ah
    mov $1, %bx
    int $0x21
    pop %bx
    retl

// void pc::dos::flush_keyboard_and_wait_key(): function 0Ch with 07h.
    .size _ZN2pc3dos12write_stdoutEPKht, . - _ZN2pc3dos12write_stdoutEPKht
    .section .text.dos_flush_keyboard_and_wait_key, "ax"
    .globl _ZN2pc3dos27flush_keyboard_and_wait_keyEv
    .type _ZN2pc3dos27flush_keyboard_and_wait_keyEv, @function
_ZN2pc3dos27flush_keyboard_and_wait_keyEv:
    mov $0x0c07, %ax
    int $0x21
    retl

// [[noreturn]] void pc::dos::exit(uint8_t code): whatever the PC layer still
// holds is given back first (timer.S, keyboard.S), whatever path the program
// took: no vector of the program's may stay in the table once DOS frees its
// memory.
    .size _ZN2pc3dos27flush_keyboard_and_wait_keyEv, . - _ZN2pc3dos27flush_keyboard_and_wait_keyEv
    .section .text.dos_exit, "ax"
    .globl _ZN2pc3dos4exitEh
    .type _ZN2pc3dos4exitEh, @function
_ZN2pc3dos4exitEh:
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
    .size _ZN2pc3dos4exitEh, . - _ZN2pc3dos4exitEh
    .section .text.dos_allocate, "ax"
    .globl _ZN2pc3dos8allocateEt
    .type _ZN2pc3dos8allocateEt, @function
_ZN2pc3dos8allocateEt:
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

    .size _ZN2pc3dos8allocateEt, . - _ZN2pc3dos8allocateEt
    .section .note.GNU-stack, "", @progbits
