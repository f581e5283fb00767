// The display adapter through the video BIOS (int 10h), written for real
// mode under the C++ callers' 32-bit calls (see dos_services.S).

    .code16

// int 10h with AX, BX, CX and DX as set; SI, DI and BP kept, which some
// video BIOSes are careless with. BX is the caller's to keep.
    .section .text.video_bios, "ax"
video_bios:
    push %si
    push %di
    push %bp
    int $0x10
    pop %bp
    pop %di
    pop %si
    ret

// DisplayState pc::video::state(), written where EAX points: mode, columns,
// rows, a byte of padding, the cursor shape. Adapters before the EGA keep
// no row count in the BIOS data; theirs is always 25.
    .globl pc_video_state
    .type pc_video_state, @function
pc_video_state:
    push %bx            // BH: the active page
    push %di
    xchg %ax, %di
    mov $0x0f, %ah
    call video_bios
    and $0x7f, %al      // bit 7: the mode was set without clearing
    stosw               // the mode, the columns
    push $0x40          // the BIOS data
    pop %fs
    mov %fs:0x84, %al   // the last row
    test %al, %al
    jnz 1f
    mov $24, %al
1:  inc %ax
    stosb
    inc %di
    mov %fs:0x60, %ax   // the cursor shape
    stosw
    lea -6(%di), %ax
    pop %di
    pop %bx
    retl
    .size pc_video_state, . - pc_video_state

// void pc::video::set_mode(uint8_t mode)
    .globl pc_video_set_mode
    .type pc_video_set_mode, @function
pc_video_set_mode:
    mov $0x00, %ah
    call video_bios
    retl
    .size pc_video_set_mode, . - pc_video_set_mode

// void pc::video::set_cursor_shape(uint16_t shape)
    .globl pc_video_set_cursor_shape
    .type pc_video_set_cursor_shape, @function
pc_video_set_cursor_shape:
    xchg %ax, %cx
    mov $0x01, %ah
    call video_bios
    retl
    .size pc_video_set_cursor_shape, . - pc_video_set_cursor_shape

// void pc::video::set_cursor_position(uint8_t row, uint8_t column), page 0
    .globl pc_video_set_cursor_position
    .type pc_video_set_cursor_position, @function
pc_video_set_cursor_position:
    push %bx
    mov %al, %dh
    mov $0x02, %ah
    mov $0x00, %bh
    call video_bios
    pop %bx
    retl
    .size pc_video_set_cursor_position, . - pc_video_set_cursor_position

// bool pc::video::has_vga(): whether a VGA- or MCGA-class adapter (and so
// mode 13h) is present. Display combination codes 7 and 8 are VGA, 0Bh and
// 0Ch MCGA, the active one in BL: less 7, they are 0, 1, 4 and 5, the
// values without a bit of FAh. An adapter without the call leaves AL as it
// was.
    .globl pc_video_has_vga
    .type pc_video_has_vga, @function
pc_video_has_vga:
    push %bx
    mov $0x1a00, %ax
    call video_bios
    sub $0x1a, %al
    jnz 1f
    sub $7, %bl
    test $0xfa, %bl
1:  sete %al
    pop %bx
    retl
    .size pc_video_has_vga, . - pc_video_has_vga

    .section .note.GNU-stack, "", @progbits
