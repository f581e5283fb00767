// The front of a packed .COM file: unpacks the program image to 100h, where
// it was linked to run, and jumps to it. 8086 code throughout, so that the
// program's own start-up can still refuse an old processor politely.
//
// The packed stream mixes single bits, read most significant first from
// bytes taken as needed, with whole bytes, in the order the decoder uses
// them:
//   bit 0, byte             one literal byte
//   bit 1, number h, byte   a copy from (h - 1) * 256 + byte + 1 bytes back
//            number n       of n + 1 bytes
// A number is Elias-gamma coded with its bits interleaved: each further
// binary digit is announced by a 1 bit, a 0 bit ends it.
//
// The packer writes four words after the first jump (offset 102h):
// paragraphs the unpacking needs, where the decoder and the packed stream
// are moved to, where the file ends, where the unpacked image ends. They
// are read before anything is overwritten.

    .code16
    .text
    .globl unpacker
unpacker:
    jmp mover
    .word 0, 0, 0, 0

mover:
    cld
    mov 0x0002, %ax            // PSP: the segment past the program's block
    mov %cs, %bx
    sub %bx, %ax
    cmp 0x0102, %ax
    jb refuse
    // Move the decoder and the stream above the whole unpacked image, so
    // that unpacking never writes over a byte it has still to read.
    mov 0x0104, %di
    push %di
    mov $(decoder - unpacker + 0x100), %si
    mov 0x0106, %cx
    sub %si, %cx
    rep movsb
    mov 0x0108, %dx
    mov $0x0100, %di
    pop %si
    push %si
    add $(packed_stream - decoder), %si
    ret                        // into the moved decoder

refuse:
    mov $(memory_message - unpacker + 0x100), %dx
    mov $0x09, %ah
    int $0x21
    mov $0x4c00, %ax
    int $0x21
    int $0x20                  // DOS 1 returns from the call above
memory_message:
    .ascii "DL07 needs more free memory than DOS has.\r\n$"

// Runs from its new place: only relative jumps and calls.
decoder:
    mov $0x80, %bl
next:
    call take_bit
    jc copy
    movsb
    jmp 1f
copy:
    call take_number
    dec %cx
    mov %cl, %ah
    lodsb
    call take_number           // before SI leaves the stream
    inc %cx
    push %si
    mov %di, %si
    sub %ax, %si
    dec %si
    rep movsb
    pop %si
1:  cmp %dx, %di
    jb next
    mov $0x0100, %ax
    jmp *%ax

take_bit:
    add %bl, %bl
    jnz 1f
    mov (%si), %bl
    inc %si
    stc
    adc %bl, %bl
1:  ret

take_number:
    mov $1, %cx
1:  call take_bit
    jnc 2f
    call take_bit
    adc %cx, %cx
    jmp 1b
2:  ret

packed_stream:

    .section .note.GNU-stack, "", @progbits
